#!/usr/bin/env bash
# Cross-builds the Windows programs with Debian's mingw-w64 against a Qt for Windows that
# scripts/windows-qt.sh builds once per machine, and installs them into build/windows/stage,
# a folder that runs as it stands, and packs that folder as a ZIP and as an installer.
# Usage: windows-build.sh [native build folder, default build/release]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
native=$(realpath -m "${1:-build/release}")

bash scripts/install-deps.sh windows

# The build runs a tool of a native build (the icon generator), and the tests compare with
# the native renderer.
if [ ! -f "$native/build.ninja" ]; then
    cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
        >/dev/null
fi
cmake --build "$native" -j "$jobs" --target corvane-icongen corvane-button

qt=$(bash scripts/windows-qt.sh "$jobs")
out=$root/build/windows
cmake -S . -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DCORVANE_BENCHMARKS=OFF \
    -DCORVANE_HOST_ICONGEN="$native/assets/corvane-icongen" -DCORVANE_NATIVE_BUILD="$native" \
    >/dev/null
cmake --build "$out" -j "$jobs"
rm -rf "$out/stage"
cmake --install "$out" --prefix "$out/stage" >/dev/null
# The ZIP and the installer (NSIS), in build/windows/packages.
(cd "$out" && cpack -G "ZIP;NSIS" >/dev/null)
