#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (build/fuzz, the whole project instrumented)
# and runs each one briefly on its seed corpus. FUZZ_SECONDS sets the time per target (default
# 20). A crash stops the run with the target's report; its input is kept in build/fuzz/crashes.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
jobs=$(nproc)
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DZENTA_FUZZ=ON -DZENTA_WERROR=ON -DZENTA_TESTS=OFF \
    -DZENTA_BENCH=OFF >/dev/null
targets=$(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')
cmake --build build/fuzz -j"$jobs" --target $targets
mkdir -p build/fuzz/crashes
home=$(mktemp -d "${TMPDIR:-/tmp}/zenta-fuzz.XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" QT_QPA_PLATFORM=offscreen
# Qt and fontconfig keep caches for the process's life: leaks are not looked for here.
export ASAN_OPTIONS="detect_leaks=0:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for target in $targets; do
  name=${target#fuzz_}
  corpus="build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  [ -d "fuzz/corpus/$name" ] && cp -n fuzz/corpus/"$name"/* "$corpus"/ 2>/dev/null || true
  echo "== $target ($seconds s)"
  build/fuzz/fuzz/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix=build/fuzz/crashes/"$target"- \
      "$corpus" 2>&1 | grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|==|SUMMARY|.*ERROR)' || true
  if ls build/fuzz/crashes/"$target"-* >/dev/null 2>&1; then
    echo "$target found a crash: build/fuzz/crashes/" >&2
    exit 1
  fi
done
echo "fuzz targets ran clean"
