#!/usr/bin/env bash
# Runs each fuzz target for the given number of seconds (from the seed corpus in the
# repository, growing a scratch corpus) and reports runs, coverage, corpus size and findings.
# Usage: bench/fuzz.sh [seconds per target (300)] [sanitizer build folder (build-sanitize)]
# Build the targets first with scripts/sanitize.sh (or ZUMBREL_FUZZ_SECONDS=0 scripts/sanitize.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-300}
build=$(realpath "${2:-$root/build-sanitize}")
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitizer_leaks.supp:print_suppressions=0"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings="$build/fuzz-findings"
mkdir -p "$findings"
printf '%-12s %8s %12s %10s %8s %8s %9s\n' target seconds runs "runs/s" cov features findings
for target in tables script scene osc; do
  fuzzer="$build/bin/fuzz_$target"
  [ -x "$fuzzer" ] || { echo "no $fuzzer; run scripts/sanitize.sh first" >&2; exit 1; }
  mkdir "$work/$target"
  before=$(find "$findings" -name "$target-*" | wc -l)
  # -fork runs on after a finding, so that one run reports every distinct fault it meets.
  (cd "$work" && "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/$target-" -fork=1 -ignore_crashes=1 \
    -ignore_timeouts=1 -ignore_ooms=1 "$work/$target" "$root/tests/fuzz/corpus/$target" \
    >"$work/$target.log" 2>&1) || true
  after=$(find "$findings" -name "$target-*" | wc -l)
  awk -v target="$target" -v seconds="$seconds" -v found=$((after - before)) '
    /cov: [0-9]+/ { for (i = 1; i <= NF; i++) { if ($i == "cov:") cov = $(i + 1);
                                                 if ($i == "ft:") ft = $(i + 1) } }
    /^#[0-9]+/ { runs = substr($1, 2) }
    /stat::number_of_executed_units/ { runs = $2 }
    END { printf "%-12s %8d %12d %10.0f %8s %8s %9d\n", target, seconds, runs, runs / seconds,
          cov, ft, found }' "$work/$target.log"
done
echo "findings (if any) are in $findings"
