#!/usr/bin/env bash
# Builds Qt for 64-bit Windows from Debian's own qt6-base source, the same version as the
# host Qt, with Debian's mingw-w64 compiler, and prints the install prefix. The result is kept
# outside the clone, keyed by everything configure's result depends on (the Qt version, the
# options, the toolchain file and every installed mingw-w64 package it could find), so that
# only the first run on a machine pays for it.
# Usage: windows-qt.sh [jobs]   (CORVANE_QT_CACHE overrides the cache folder)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${1:-$(nproc)}

toolchain=$root/cmake/mingw-w64-x86_64.cmake
version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
upstream=${version%%+*}
upstream=${upstream%%-*}

# Only what the two programs load: Core, Gui, Widgets and PrintSupport with the windows and
# offscreen platforms, the Vista style and the ico reader for the program icon.
options=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DQT_QMAKE_TARGET_MKSPEC=win32-g++
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_testlib=OFF -DFEATURE_xml=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no
    -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF
    # Qt's own copies of its third-party libraries go inside its DLLs: a system zlib1.dll,
    # say, is not part of Windows, and Wine would hide its absence.
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_freetype=OFF
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF
    # Debian's source drops the wintab header that tablet support includes.
    -DFEATURE_tabletevent=OFF
)
# Configure looks for libraries among the installed cross packages, so they are part of the key.
cross_packages=$(dpkg-query -W -f='${Package} ${Version}\n' '*mingw*' 2>/dev/null | sort)
key=$( { echo "$version"; printf '%s\n' "${options[@]}"; cat "$toolchain"; echo "$cross_packages"; } \
    | sha256sum | cut -c1-12)
cache=${CORVANE_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/corvane}
prefix=$cache/qt-$upstream-$key
done=$prefix/corvane-build-complete
notices=$prefix/notices
if [ -f "$done" ] && [ -f "$notices/complete" ]; then
    echo "$prefix"
    exit 0
fi

# fetch_source [PATTERN...]: Debian's qt6-base source of the installed version, unpacked in
# $work (only the members PATTERN names, if given); sets `src`.
fetch_source() {
    mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial"
    # A private apt folder turns on the source lists of the system's own entries without
    # touching the system's lists.
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
            >"$work/apt/src.sources"
    else
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$work/apt/src.list"
    fi
    local apt_src=(-o APT::Sandbox::User=root -o Dir::Etc::SourceList=/dev/null
        -o Dir::Etc::SourceParts="$work/apt" -o Dir::State::Lists="$work/apt/lists"
        -o Dir::Cache="$work/apt/cache")
    apt-get "${apt_src[@]}" -qq update >&2
    (cd "$work" && apt-get "${apt_src[@]}" -qq source --download-only "qt6-base=$version" >&2)
    tar -C "$work" --wildcards -xf "$work"/qt6-base_*.orig.tar.xz "$@"
    src=$(find "$work" -maxdepth 1 -type d -name 'qtbase-everywhere-src-*' | head -n 1)
}

# keep_notices: the licence texts of the third-party code that Qt's source carries (and
# builds into its DLLs where configure chose it), one folder each, for the shipped licences.
notice_files=('*/src/3rdparty/*/*LICEN[CS]E*' '*/src/3rdparty/*/COPYING*'
    '*/src/3rdparty/*/COPYRIGHT*' '*/src/3rdparty/*/qt_attribution.json'
    '*/src/3rdparty/freetype/docs/FTL.TXT')
keep_notices() {
    rm -rf "$notices"
    local library file
    for library in "$src"/src/3rdparty/*/; do
        library=$(basename "$library")
        mkdir -p "$notices/$library"
        for file in "$src/src/3rdparty/$library"/{*LICEN[CS]E*,COPYING*,COPYRIGHT*,qt_attribution.json,docs/FTL.TXT}; do
            [ -f "$file" ] && cp "$file" "$notices/$library/"
        done
    done
    touch "$notices/complete"
}

mkdir -p "$cache"
# One build at a time per cache; a second caller waits and then finds the result.
exec 9>"$cache/qt-$key.lock"
flock 9
if [ -f "$done" ] && [ -f "$notices/complete" ]; then
    echo "$prefix"
    exit 0
fi

work=$cache/build-$key
rm -rf "$work"
# The logs stay in the work folder; a failure shows the end of the one that failed.
trap 'status=$?; [ $status -eq 0 ] || tail -n 40 "$work"/*.log >&2 2>/dev/null; exit $status' EXIT
# A build made before the notices were kept gets them from the same source, unbuilt.
if [ -f "$done" ]; then
    echo "Keeping the licence notices of Qt $upstream's third-party code in $prefix" >&2
    fetch_source "${notice_files[@]}"
    keep_notices
    rm -rf "$work"
    echo "$prefix"
    exit 0
fi

rm -rf "$prefix"
mkdir -p "$prefix"
# Qt's own toolchain file chains the one it was built with: keep that with the build, so the
# cache does not depend on the clone that made it.
cp "$toolchain" "$prefix/mingw-w64-x86_64.cmake"
fetch_source

echo "Building Qt $upstream for Windows in $work (once per machine)" >&2
nice cmake -G Ninja -S "$src" -B "$work/build" \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-w64-x86_64.cmake" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" >"$work/configure.log"
nice cmake --build "$work/build" --parallel "$jobs" >"$work/build.log"
cmake --install "$work/build" >"$work/install.log"
# What configure chose (bundled libraries among it) stays with the build for the licence check.
cp "$work/build/config.summary" "$prefix/config.summary"
keep_notices
rm -rf "$work"
# Written last: a build that stopped half-way is started again on the next run.
touch "$done"
echo "$prefix"
