#!/usr/bin/env bash
# Save and open times and file sizes of scene files: the field after start-up, one Seed, a
# field painted all over with blocks and erase boxes, and every pixel a random colour (the
# bound of any run-length text). Goals: under 20 ms each way, under 200 kB for the painted
# field. Usage: bench/scene_io.sh [build folder (build)]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
bench="$build/bin/bench_scene_io"
[ -x "$bench" ] || { echo "no $bench; build first (scripts/build.sh)" >&2; exit 1; }
"$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_min_time=0.2 2>/dev/null |
  awk '/^(tick|save|open)/ && /_median/ { sub(/_median/, "", $1); printf "%-24s %10s %s", $1, $2, $3;
    for (i = 4; i <= NF; i++) if ($i ~ /^kB=/) printf "   %s", $i; print "" }'
