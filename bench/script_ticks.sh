#!/usr/bin/env bash
# Times zumbrel-script over 100,000 ticks with all three voices playing chords, and prints the
# wall time against the virtual time the ticks cover. Usage: script_ticks.sh [zumbrel-script]
set -euo pipefail
source "$(dirname "$0")/script_driver.sh"
ticks=100000
interval=50 # the start-up tempo
virtual_ms=$((ticks * interval))
printf 'click Command7 0\nclick Command7 1\nclick Command7 2\nclick Command1\nticks %d\n' \
  "$ticks" >"$work/chords.script"

# Wall-clock seconds of one run, its standard output going to $1.
time_run() {
  local start end
  start=$(date +%s%N)
  (cd "$work" && "$driver" chords.script >"$1")
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}

quiet=$(time_run /dev/null)
counted=$(time_run "$work/out.txt")
lines=$(wc -l <"$work/out.txt")

awk -v ticks="$ticks" -v interval="$interval" -v virtual_ms="$virtual_ms" -v quiet="$quiet" \
  -v counted="$counted" -v lines="$lines" 'BEGIN {
    printf "ticks: %d at %d ms = %.1f s of virtual time\n", ticks, interval, virtual_ms / 1000
    printf "output to /dev/null: %.3f s wall, virtual/wall = %.0f\n", quiet, virtual_ms / 1000 / quiet
    printf "output kept (%d lines): %.3f s wall, virtual/wall = %.0f\n", lines, counted,
      virtual_ms / 1000 / counted
  }'
