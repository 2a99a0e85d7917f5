#!/usr/bin/env bash
# Installs the Debian packages that are missing: "run" for building and starting the editor,
# "windows" for the Windows build as well, "test" for everything the test suite needs. Needs
# root (or sudo).
set -euo pipefail

run_packages=(cmake ninja-build g++ qt6-base-dev qt6-base-private-dev qt6-qpa-plugins qt6-translations-l10n libcups2-dev libbenchmark-dev zlib1g-dev
    pkg-config libmicrohttpd-dev
    fonts-bebas-neue fonts-ipafont-gothic)
# The Windows build: Debian's cross compiler and its zlib, Qt's host tools for its Qt, NSIS
# for the installer, osslsigncode to sign it and Wine for its tests.
windows_packages=("${run_packages[@]}" qt6-base-dev-tools g++-mingw-w64-x86-64 libz-mingw-w64-dev
    nsis osslsigncode wine64 xz-utils)
test_packages=("${windows_packages[@]}" cups poppler-utils
    xvfb xauth xdotool x11-apps imagemagick clang libclang-rt-14-dev libpng-dev
    hyperfine desktop-file-utils libxcb-damage0-dev xclip dpkg-dev lintian appstream
    fonts-dejavu-core mandoc
    python3 curl nginx systemd wrk chromium chromium-driver python3-selenium
    openssl)

case "${1:-run}" in
    run) wanted=("${run_packages[@]}") ;;
    test) wanted=("${test_packages[@]}") ;;
    windows) wanted=("${windows_packages[@]}") ;;
    *) echo "usage: $0 [run|test|windows]" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
# The browser test installs axe-core with npm. A Node.js from elsewhere (with its own npm) is
# used as it is; Debian's comes in two packages.
if [ "${1:-run}" = test ] && ! command -v npm >/dev/null; then
    missing+=(nodejs npm)
fi
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

if [ ${#missing[@]} -eq 0 ]; then
    # The package test resolves the .deb's dependencies against apt's lists, so they must exist.
    if [ "${1:-run}" = test ] && ! compgen -G '/var/lib/apt/lists/*_Packages*' >/dev/null; then
        "${sudo[@]}" apt-get update -qq
    fi
    exit 0
fi
echo "Installing: ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq
# policy-rc.d-style environments never start cupsd from the package; the tests start their own.
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
