#!/usr/bin/env bash
# Sets everything up and runs every test through CTest: a normal build with all tests, then the
# tests once more under AddressSanitizer and UndefinedBehaviorSanitizer,
# together with short runs of the fuzz targets (clang 14), and the tests of the worker threads
# under ThreadSanitizer (a small build of their own).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

# Both builds come from CMakePresets.json, with warnings as errors.
cmake --preset ci
cmake --build --preset ci -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake --preset ci-sanitize
cmake --build --preset ci-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

cmake --preset ci-tsan
cmake --build --preset ci-tsan -j "$jobs"
tsan="halt_on_error=1 suppressions=$PWD/tests/support/tsan.supp"
TSAN_OPTIONS=$tsan ./build-tsan/tests/test_tournament
# GLib's slice allocator hands blocks between threads under locks ThreadSanitizer cannot see;
# with plain malloc it sees them.
G_SLICE=always-malloc TSAN_OPTIONS=$tsan ./build-tsan/tests/test_import
