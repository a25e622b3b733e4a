#!/usr/bin/env bash
# Installs what is missing, builds with sanitizers and warnings as errors, runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}

# Address and undefined-behaviour sanitizers: every test, benchmarks built but not run.
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSORVANE_SANITIZE=ON -DSORVANE_WERROR=ON -DSORVANE_BENCH=ON >/dev/null
cmake --build build/asan -j "$jobs"
ctest --test-dir build/asan --output-on-failure -j "$jobs"

# The libFuzzer targets, built with clang under the same sanitizers: a short run of each from
# its committed seeds (scripts/fuzz-campaign runs them for long).
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DSORVANE_FUZZ=ON -DSORVANE_WERROR=ON >/dev/null
cmake --build build/fuzz -j "$jobs"
ctest --test-dir build/fuzz --output-on-failure -j "$jobs"

# Thread sanitizer: the tests that share data between threads (label "threads"), the document's
# playback against the GUI thread among them. Qt itself is not instrumented; scripts/tsan.supp
# says why its own thread pool is left out.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSORVANE_TSAN=ON -DSORVANE_WERROR=ON -DSORVANE_GUI=ON >/dev/null
cmake --build build/tsan -j "$jobs" --target thread_tests
TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp halt_on_error=1" \
    ctest --test-dir build/tsan --output-on-failure -L threads
