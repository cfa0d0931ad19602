#!/usr/bin/env bash
# Sets up the machine, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs the fuzz targets briefly, and runs the whole test suite (the benchmarks run once,
# briefly, as smoke tests).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Formatting is checked before anything is built: a file clang-format would change fails the run.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZENTA_SANITIZE=ON -DZENTA_WERROR=ON \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g"
cmake --build build/test -j"$jobs"
# The fuzz targets run briefly first, so the test summary stays the last lines.
FUZZ_SECONDS="${FUZZ_SECONDS:-15}" bash scripts/fuzz.sh
# Leaks are errors; what Qt, fontconfig and GLib keep until exit by design is listed in
# tests/lsan.supp.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build/test -j"$jobs" --output-on-failure --timeout 600 "$@"
