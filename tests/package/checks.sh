#!/usr/bin/env bash
# Checks of the Debian package, one per CTest test: checks.sh CHECK DEB_DIR [ARGUMENTS...].
#   build DEB_DIR CPACK CPACK_CONFIG    makes the package from the build into DEB_DIR
#   lintian DEB_DIR                     no lintian errors or warnings
#   contents DEB_DIR CONTENTS VERSION   the files, their modes, the fields, apt can install it
#   metadata DEB_DIR VERSION            metainfo, desktop entry, icons, copyright
#   manpages DEB_DIR                    each page lists the options its program takes
#   programs DEB_DIR BUILD_RENDERER     the extracted programs run
#   title DEB_DIR                       the extracted editor shows its title on an X server
#   server DEB_DIR                      the HTTP service: its unit, its page, it answers
# Nothing is installed on the machine: the programs run from a folder the package is unpacked
# into, and apt only simulates the installation.
set -euo pipefail

check=$1
deb_dir=$2
shift 2
work=$(mktemp -d)
# The helpers that choose an X server and stop what was started.
source "$(dirname "$0")/../lib/editor.sh"
trap 'stop_services; rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

the_package() {
    local debs=("$deb_dir"/*.deb)
    [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one package in $deb_dir"
    echo "${debs[0]}"
}

# Unpacks the package into $work/root, and gives its programs a fresh user to run as.
unpack() {
    dpkg-deb -x "$(the_package)" "$work/root"
    export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime
    mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
}

check_build() {
    local cpack=$1 config=$2
    rm -rf "$deb_dir"
    "$cpack" --config "$config" -G DEB -B "$deb_dir" >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log" >&2; fail "cpack failed"; }
    the_package >/dev/null
}

check_lintian() {
    local status=0
    # Information tags are shown but pass. Run as root, lintian says it would rather not be.
    lintian --display-info --fail-on error,warning "$(the_package)" >"$work/lintian.log" 2>&1 || status=$?
    grep -v 'running with root privileges is not recommended' "$work/lintian.log" >&2 || true
    [ "$status" -eq 0 ] || fail "lintian reports errors or warnings"
}

check_contents() {
    local contents=$1 version=$2 deb listing
    deb=$(the_package)
    [ "$(basename "$deb")" = "corvane-button-editor_${version}_$(dpkg --print-architecture).deb" ] ||
        fail "package file named $(basename "$deb")"

    listing=$(dpkg-deb -c "$deb")
    diff -u <(grep -v '^#' "$contents") <(awk '$1 !~ /^d/ { print $6 }' <<<"$listing" | sort) ||
        fail "the package's files differ from $contents"
    # Owned by root; programs executable, everything else plain readable files.
    awk '$2 != "root/root" ||
         ($1 ~ /^d/ && $1 != "drwxr-xr-x") ||
         ($1 !~ /^d/ && $6 ~ /^\.\/usr\/bin\// && $1 != "-rwxr-xr-x") ||
         ($1 !~ /^d/ && $6 !~ /^\.\/usr\/bin\// && $1 != "-rw-r--r--")' <<<"$listing" >"$work/odd"
    [ ! -s "$work/odd" ] || { cat "$work/odd" >&2; fail "wrong owners or modes"; }

    field() { dpkg-deb -f "$deb" "$1"; }
    [ "$(field Package)" = corvane-button-editor ] || fail "Package: $(field Package)"
    [ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
    [ "$(field Section)" = graphics ] || fail "Section: $(field Section)"
    [ -n "$(field Installed-Size)" ] || fail "no Installed-Size"
    # Libraries as dpkg-shlibdeps found them, and what the linker cannot see: the captions'
    # font, Qt's platform plugins (X11's is part of libqt6gui6, Wayland's is not) and the Qt
    # whose private interfaces the renderer was built against.
    local depends package
    depends=$(field Depends | tr ',' '\n' | sed -E 's/^ *//; s/ .*//')
    for package in libqt6core6 libqt6widgets6 libqt6gui6 fonts-ipafont-gothic qt6-wayland \
        qt6-base-abi; do
        grep -qx "$package" <<<"$depends" || fail "Depends lacks $package: $(field Depends)"
    done
    # The synopsis in English; a paragraph of the long description in Japanese.
    local description
    description=$(field Description)
    [[ "${description%%$'\n'*}" == "Button graphic editor"* ]] || fail "synopsis: ${description%%$'\n'*}"
    grep -q 'ボタン画像エディタ' <<<"$description" || fail "no Japanese description"

    # Every dependency can be had from the configured archives; nothing is really installed.
    (cd "$(dirname "$deb")" && apt-get install --simulate -q "./$(basename "$deb")") \
        >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt cannot install the package"; }
    grep -q '^Conf corvane-button-editor ' "$work/apt.log" ||
        { cat "$work/apt.log" >&2; fail "apt would not configure the package"; }
}

check_metadata() {
    local version=$1 share metainfo desktop
    unpack
    share=$work/root/usr/share
    metainfo=$(echo "$share"/metainfo/*.metainfo.xml)
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"
    grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
    # One release day throughout: the metadata's, the changelog's (its weekday too) and the
    # manual pages'.
    local released changelog page day
    released=$(sed -n 's:.*<release version="[^"]*" date="\([^"]*\)".*:\1:p' "$metainfo")
    changelog=$(zcat "$share/doc/corvane-button-editor/changelog.gz" | sed -n 's/^ -- .*>  //p')
    [ "$changelog" = "$(LC_ALL=C date -u -d "$released" '+%a, %d %b %Y') 09:00:00 +0000" ] ||
        fail "the changelog's date $changelog is not the metadata's $released"
    for page in "$share"/man/man1/*.1.gz; do
        day=$(zcat "$page" | sed -n 's/^\.TH [^ ]* 1 \("[^"]*"\|[^ ]*\) .*/\1/p' | tr -d '"')
        [ "$(date -u -d "$day" +%F)" = "$released" ] ||
            fail "$(basename "$page")'s date $day is not the metadata's $released"
    done
    # Software centres find the program through the desktop entry the metainfo names.
    desktop=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
    [ -f "$share/applications/$desktop" ] || fail "the launchable $desktop is not in the package"
    local out
    out=$(desktop-file-validate "$share/applications/$desktop" 2>&1) && [ -z "$out" ] ||
        fail "desktop-file-validate: $out"

    # Every size is the 32 x 32 design with each pixel blown up to a square, nothing smoothed.
    local base=$share/icons/hicolor/32x32/apps/corvane-button-editor.png size icon
    [ "$(identify -format '%wx%h' "$base")" = 32x32 ] || fail "the 32 x 32 icon is not 32 x 32"
    for size in 64 128 256; do
        icon=$share/icons/hicolor/${size}x${size}/apps/corvane-button-editor.png
        [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "$icon: wrong size"
        convert "$base" -sample "${size}x${size}" "PNG32:$work/expected-$size.png"
        compare -metric AE "$work/expected-$size.png" "$icon" null: 2>"$work/ae" ||
            fail "$icon is not the design scaled by $((size / 32)): $(cat "$work/ae") pixels differ"
    done
    # The smaller sizes have maps of their own: 22 is the 16 on a transparent frame, 48 the 24
    # doubled.
    local hicolor=$share/icons/hicolor
    for size in 16 22 24 48; do
        [ "$(identify -format '%wx%h' "$hicolor/${size}x${size}/apps/corvane-button-editor.png")" = \
            "${size}x${size}" ] || fail "the ${size}x${size} icon has the wrong size"
    done
    convert "$hicolor/16x16/apps/corvane-button-editor.png" -bordercolor none -border 3 \
        "PNG32:$work/expected-22.png"
    convert "$hicolor/24x24/apps/corvane-button-editor.png" -sample 48x48 "PNG32:$work/expected-48.png"
    for size in 22 48; do
        compare -metric AE "$work/expected-$size.png" \
            "$hicolor/${size}x${size}/apps/corvane-button-editor.png" null: 2>"$work/ae" ||
            fail "the ${size}x${size} icon is not made from its map: $(cat "$work/ae") pixels differ"
    done

    # Machine-readable copyright: every licence that a Files stanza names is given in full,
    # the embedded font's among them.
    local copyright=$share/doc/corvane-button-editor/copyright licence
    head -n 1 "$copyright" |
        grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "copyright is not in the machine-readable format"
    awk '/^Files:/ { files = 1 } /^$/ { files = 0 } files && /^License:/ { print $2 }' \
        "$copyright" | sort -u >"$work/licences"
    grep -qx 'OFL-1.1' "$work/licences" || fail "copyright does not name Bebas Neue's OFL-1.1"
    while read -r licence; do
        [[ "$(grep -A1 -x "License: $licence" "$copyright")" == *$'\n '* ]] ||
            fail "copyright has no text of $licence"
    done <"$work/licences"
}

# The option names a manual page mentions, as written in its troff source (\-\-name).
page_options() {
    zcat "$1" | grep -oE '(^|[ ("[])(\\-){1,2}[a-z]([a-z]|\\-)*' | sed -E 's/^[ ("[]//; s/\\-/-/g' |
        sort -u
}

# The names of the entries of the page's OPTIONS section.
page_option_entries() {
    zcat "$1" | awk '/^\.SH/ { options = ($2 == "OPTIONS") } options && tag { print } { tag = options && /^\.TP/ }' |
        grep -oE '(\\-){1,2}[a-z]([a-z]|\\-)*' | sed 's/\\-/-/g' | sort -u
}

check_manpages() {
    local man=$work/root/usr/share/man/man1 bin=$work/root/usr/bin
    unpack
    # corvane-button: the page lists exactly the options --help shows, and mentions no other.
    "$bin/corvane-button" --help | sed -n '/^Options:/,$p' | grep '^  -' |
        sed -E 's/^  //; s/  .*//' | grep -oE -- '--?[a-z][a-z-]*' | sort -u >"$work/accepted"
    [ -s "$work/accepted" ] || fail "corvane-button --help lists no options"
    diff -u "$work/accepted" <(page_option_entries "$man/corvane-button.1.gz") ||
        fail "corvane-button(1) lists other options than corvane-button --help"
    page_options "$man/corvane-button.1.gz" | comm -23 - "$work/accepted" >"$work/unknown"
    [ ! -s "$work/unknown" ] || fail "corvane-button(1) mentions options it does not take: $(cat "$work/unknown")"
    # It is lint-clean, style remarks included (Debian's mandoc).
    local lint
    lint=$(mandoc -Tlint "$man/corvane-button.1.gz" 2>&1) || true
    [ -z "$lint" ] || fail "corvane-button(1) is not lint-clean: $lint"

    # corvane-button-editor: the page lists exactly the options its --help shows, and names
    # only Qt's -platform beside them, which the programs check below starts the editor with.
    "$bin/corvane-button-editor" --help | grep '^  -' | sed -E 's/^  //; s/  .*//' |
        grep -oE -- '--?[a-z][a-z-]*' | sort -u >"$work/editor-accepted"
    [ -s "$work/editor-accepted" ] || fail "corvane-button-editor --help lists no options"
    diff -u "$work/editor-accepted" <(page_option_entries "$man/corvane-button-editor.1.gz") ||
        fail "corvane-button-editor(1) lists other options than corvane-button-editor --help"
    diff -u <(echo -platform) <(page_options "$man/corvane-button-editor.1.gz" |
        comm -23 - "$work/editor-accepted") ||
        fail "corvane-button-editor(1) mentions options beyond its own and -platform"
}

check_programs() {
    local build_renderer=$1 version=$2 bin=$work/root/usr/bin
    unpack
    # The packaged renderer draws the start-up button exactly as the build tree's does.
    "$bin/corvane-button" --template 11 --text ABCDE --output "$work/packaged.bmp"
    "$build_renderer" --template 11 --text ABCDE --output "$work/built.bmp"
    cmp "$work/built.bmp" "$work/packaged.bmp" || fail "the packaged renderer draws another button"

    # The packaged editor answers --help and --version without a display and leaves.
    env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY "$bin/corvane-button-editor" --help \
        >"$work/editor-help.txt" || fail "the editor's --help failed"
    grep -q '^使い方: corvane-button-editor' "$work/editor-help.txt" ||
        fail "the editor's --help gave no usage"
    [ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin/corvane-button-editor" --version)" = \
        "corvane-button-editor $version" ] || fail "the packaged editor gives another version"
    # Otherwise the editor starts on the offscreen platform, chosen by Qt's option, paints its main
    # window (Qt's painting log says so) and is still running after that.
    env -u QT_QPA_PLATFORM QT_LOGGING_RULES='qt.widgets.painting=true' \
        "$bin/corvane-button-editor" -platform offscreen </dev/null >"$work/editor.log" 2>&1 &
    local editor=$!
    CORVANE_SERVICE_PIDS+=("$editor")
    local painted=false
    # A busy two-core machine may take seconds to start it.
    for _ in $(seq 300); do
        grep -q 'Painting and flushing dirty top level' "$work/editor.log" && painted=true && break
        kill -0 "$editor" 2>/dev/null || break
        sleep 0.1
    done
    $painted || { cat "$work/editor.log" >&2; fail "the editor painted no window"; }
    kill -0 "$editor" 2>/dev/null || { cat "$work/editor.log" >&2; fail "the editor did not stay up"; }
    ! grep -v '^qt\.widgets\.painting:' "$work/editor.log" | grep -qi 'usage\|could not\|cannot' ||
        { cat "$work/editor.log" >&2; fail "the editor complained at start"; }
}

check_title() {
    local bin=$work/root/usr/bin
    unpack
    use_test_display
    QT_QPA_PLATFORM=xcb "$bin/corvane-button-editor" </dev/null >"$work/editor.log" 2>&1 &
    local editor=$!
    CORVANE_SERVICE_PIDS+=("$editor")
    wait_for_windows "$editor" '^Corvane Button Editor$' >/dev/null ||
        { cat "$work/editor.log" >&2; fail "the packaged editor showed no window titled Corvane Button Editor"; }
}

check_server() {
    local bin=$work/root/usr/bin unit=$work/root/usr/lib/systemd/system/corvane-button-server.service
    unpack
    [ -f "$unit" ] || fail "no systemd unit for the server"
    # Not enabled: the package makes no link into a target's wants.
    [ -z "$(find "$work/root" -path '*.wants*')" ] || fail "the package enables the service"
    local key
    for key in DynamicUser=yes ProtectSystem=strict ProtectHome=yes NoNewPrivileges=yes \
        PrivateTmp=yes 'RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX' LimitNOFILE=2048; do
        grep -qx "$key" "$unit" || fail "the unit lacks $key"
    done
    grep -q '^MemoryMax=' "$unit" || fail "the unit sets no MemoryMax"
    # systemd's own reading of the unit, with the program it starts taken from the package:
    # any complaint, an unknown key included (systemd only warns of those), fails.
    sed "s|^ExecStart=/usr/bin/|ExecStart=$bin/|" "$unit" >"$work/corvane-button-server.service"
    systemd-analyze verify --man=no "$work/corvane-button-server.service" >"$work/verify.log" 2>&1 ||
        { cat "$work/verify.log" >&2; fail "systemd-analyze verify refuses the unit"; }
    [ ! -s "$work/verify.log" ] || { cat "$work/verify.log" >&2; fail "systemd-analyze warns"; }
    # systemd's exposure score of the unit, read from the file alone (no systemd needed as
    # process 1): at most 2.0 of 10, "OK".
    systemd-analyze security --offline=yes --threshold=20 "$work/corvane-button-server.service" \
        >"$work/security.log" 2>&1 || { cat "$work/security.log" >&2; fail "the unit's exposure is above 2.0"; }
    local exposure
    exposure=$(sed -n 's/^→ Overall exposure level for corvane-button-server.service: \([0-9.]*\) .*/\1/p' "$work/security.log")
    [ -n "$exposure" ] && awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }' ||
        { cat "$work/security.log" >&2; fail "the unit's exposure is ${exposure:-unknown}, above 2.0"; }

    mandoc -Tlint -Wwarning "$work/root/usr/share/man/man1/corvane-button-server.1.gz" ||
        fail "corvane-button-server(1) is not lint-clean"
    "$bin/corvane-button-server" --help | sed -n '/^Options:/,$p' | grep '^  -' |
        sed -E 's/^  //; s/  .*//' | grep -oE -- '--?[a-z][a-z-]*' | sort -u >"$work/accepted"
    diff -u "$work/accepted" <(page_option_entries "$work/root/usr/share/man/man1/corvane-button-server.1.gz") ||
        fail "corvane-button-server(1) lists other options than --help"

    # The packaged server answers on a free loopback port and stops cleanly on SIGTERM.
    "$bin/corvane-button-server" --listen 127.0.0.1:0 </dev/null 2>"$work/server.log" &
    local server=$! port="" i
    CORVANE_SERVICE_PIDS+=("$server")
    for i in $(seq 100); do
        port=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/$|\1|p' "$work/server.log")
        [ -n "$port" ] && break
        sleep 0.1
    done
    [ -n "$port" ] || { cat "$work/server.log" >&2; fail "the packaged server did not start"; }
    [ "$(curl -sS --max-time 10 "http://127.0.0.1:$port/healthz")" = ok ] ||
        fail "the packaged server does not answer /healthz"
    kill -TERM "$server"
    local status=0
    wait "$server" || status=$?
    [ "$status" -eq 0 ] || fail "the packaged server ended with status $status on SIGTERM"
}

"check_$check" "$@"
