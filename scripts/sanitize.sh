#!/usr/bin/env bash
# Builds Zumbrel with clang under AddressSanitizer and UndefinedBehaviorSanitizer (float-cast
# overflow included, every report fatal) into build-sanitize/ (or the folder given), runs the
# core, script, synthesiser and window tests there, then each fuzz target for a short budget.
# The folder is kept, so later runs rebuild only what changed.
# Usage: sanitize.sh [build folder] ; ZUMBREL_FUZZ_SECONDS sets the budget per target (20).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-sanitize"}
fuzz_seconds=${ZUMBREL_FUZZ_SECONDS:-20}

sanitizers="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all"
# The libraries also carry the fuzzer's coverage instrumentation, so that the fuzz targets
# and the tests share one build.
flags="$sanitizers -fsanitize=fuzzer-no-link -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUMBREL_WERROR=ON \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" \
  -DZUMBREL_FUZZERS=ON -DZUMBREL_UNITY_BUILD=OFF >/dev/null
cmake --build "$build" -j2

# A SoundFont load cancelled while FluidSynth decodes a compressed sample can make it ask for
# (size_t)-2 bytes: the C library answers such a request with a null pointer, which FluidSynth
# takes as a failed sample, and so does the sanitizer's allocator with this option (it would
# stop the test instead).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitizer_leaks.supp:print_suppressions=0"

(cd "$build" && ctest --output-on-failure --timeout 600 -LE e2e)

# Each fuzz target from the seed corpus in the repository; what it finds on the way goes to a
# scratch corpus, never into the repository. A finding stops the test run.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in tables script scene osc; do
  mkdir "$work/$target"
  mkdir -p "$build/fuzz-findings"
  echo "fuzz_$target: ${fuzz_seconds} s"
  if ! (cd "$work" && "$build/bin/fuzz_$target" -max_total_time="$fuzz_seconds" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-findings/$target-" \
    "$work/$target" "$root/tests/fuzz/corpus/$target" >"$work/$target.log" 2>&1); then
    tail -n 60 "$work/$target.log" >&2
    echo "fuzz_$target found a fault; its input is in $build/fuzz-findings" >&2
    exit 1
  fi
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|cov:' "$work/$target.log" |
    tail -n 3
done
