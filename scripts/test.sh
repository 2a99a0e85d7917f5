#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once in a normal build
# with the printing and real-window services running, once more under AddressSanitizer and
# UndefinedBehaviorSanitizer. Then checks that the machine's print system and the users' home
# folders are as they were.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

bash scripts/install-deps.sh test

# Tests and benchmarks on explicitly: the run command configures the same folder without them.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
    -DCORVANE_BENCHMARKS=ON >/dev/null
cmake --build build/release -j "$jobs"

source scripts/services.sh
source scripts/machine-state.sh
mkdir -p build/services
machine_state_save build/services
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
    -DCORVANE_BENCHMARKS=OFF >/dev/null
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

stop_services
machine_state_check build/services
