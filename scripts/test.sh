#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once in a normal build
# with the printing and real-window services running, once more under AddressSanitizer and
# UndefinedBehaviorSanitizer. Everything after the installation runs sealed (scripts/sealed.sh):
# the users' home folders and /etc/cups are read-only to it, but for the build folder and the
# Windows Qt kept in the user's cache folder, so a test that writes there fails by name.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
export CORVANE_QT_CACHE=${CORVANE_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/corvane}

if [ "${CORVANE_TEST_SEALED:-}" != 1 ]; then
    bash scripts/install-deps.sh test
    CORVANE_TEST_SEALED=1 exec bash scripts/sealed.sh build "$CORVANE_QT_CACHE" -- \
        bash scripts/test.sh
fi

# Tests and benchmarks on explicitly: the run command configures the same folder without them.
# Every test group is asked for, so that a missing tool stops the run instead of leaving its
# tests out.
test_groups=(-DCORVANE_RESOURCE_TESTS=ON -DCORVANE_INSTALL_TESTS=ON -DCORVANE_WINE_TESTS=ON
    -DCORVANE_PACKAGE_TESTS=ON -DCORVANE_MANPAGE_TESTS=ON)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
    -DCORVANE_BENCHMARKS=ON "${test_groups[@]}" >/dev/null
cmake --build build/release -j "$jobs"

source scripts/services.sh
mkdir -p build/services
# Programs under test (a browser, dconf, Mesa's shader cache, fontconfig) keep files in the
# user's home; they get one of their own in the build, named in the XDG folders too, since
# Mesa finds the home through the password database. The Windows Qt stays where it is kept.
export HOME="$root/build/services/home"
rm -rf "$HOME" && mkdir -p "$HOME"
export XDG_CACHE_HOME="$HOME/.cache" XDG_CONFIG_HOME="$HOME/.config" \
    XDG_DATA_HOME="$HOME/.local/share"
trap stop_services EXIT
export XDG_RUNTIME_DIR="$root/build/services/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
start_cups "$root/build/services"
start_xvfb "$root/build/services"

ctest --test-dir build/release --output-on-failure -j "$jobs"

# The Windows programs, cross-built against a Qt for Windows that the first run on a machine
# builds and keeps outside the clone, tested under Wine on the same services.
bash scripts/windows-build.sh build/release
ctest --test-dir build/windows --output-on-failure

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON \
    -DCORVANE_BENCHMARKS=OFF "${test_groups[@]}" >/dev/null
cmake --build build/sanitize -j "$jobs"
# strict_string_checks is left off: libxkbcommon legitimately reads unterminated strings.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build/sanitize --output-on-failure -j "$jobs" \
    -LE no-sanitize

# Fuzzing: the registry reader against registries that answer anything, for a bounded time.
# Built with clang in a project of its own (the Qt-free reader only); any finding fails the run.
cmake -S tests/about/sysinfo/fuzz -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/fuzz
mkdir -p build/fuzz/corpus build/fuzz/artifacts
build/fuzz/fuzz_registryvalue -max_total_time=45 -max_len=2048 -print_final_stats=1 \
    -artifact_prefix=build/fuzz/artifacts/ build/fuzz/corpus

# The service's query parser and parameter rules, the same way, in a clang build of the
# project restricted to its fuzz target.
cmake -S . -B build/fuzz-server -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTING=OFF \
    -DCORVANE_BENCHMARKS=OFF -DCORVANE_FUZZERS=ON >/dev/null
cmake --build build/fuzz-server --target fuzz_button_request fuzz_block_png
mkdir -p build/fuzz-server/corpus build/fuzz-server/artifacts
build/fuzz-server/tests/server/fuzz/fuzz_button_request -max_total_time=30 -max_len=2048 \
    -print_final_stats=1 -dict=tests/server/fuzz/query.dict \
    -artifact_prefix=build/fuzz-server/artifacts/ build/fuzz-server/corpus

# The block PNG encoder on images of every kind it chooses between, each file read back by
# libpng, in the same build.
mkdir -p build/fuzz-server/png-corpus
build/fuzz-server/tests/output/fuzz/fuzz_block_png -max_total_time=30 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix=build/fuzz-server/artifacts/ \
    build/fuzz-server/png-corpus

stop_services
