#!/usr/bin/env bash
# Times zumbrel-script --mid against the same run without it, at about 25k, 100k, 400k and
# 1.6M MIDI messages (all voices playing chords), and prints the cost per message: linear
# growth shows as a flat time per message. Usage: mid_export.sh [zumbrel-script]
set -euo pipefail
source "$(dirname "$0")/script_driver.sh"

write_script() {
  printf 'click Command7 0\nclick Command7 1\nclick Command7 2\nclick Command1\nticks %d\n' \
    "$1" >"$work/chords.script"
}

# Wall-clock seconds of one run of the driver with the arguments given.
time_run() {
  local start end
  start=$(date +%s%N)
  (cd "$work" && "$driver" chords.script "$@" >"$work/out.txt")
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}

# Messages per tick, from a short run.
calibration_ticks=20000
write_script "$calibration_ticks"
(cd "$work" && "$driver" chords.script >"$work/calibration.txt")
per_tick=$(awk -v ticks="$calibration_ticks" '/^midi / { n++ } END { printf "%.4f", n / ticks }' \
  "$work/calibration.txt")
echo "messages per tick: $per_tick"
printf '%10s %10s %10s %10s %10s %14s\n' messages ticks "plain s" "--mid s" "mid - plain" \
  "us/message"
for target in 25000 100000 400000 1600000; do
  ticks=$(awk -v t="$target" -v r="$per_tick" 'BEGIN { printf "%d", t / r }')
  write_script "$ticks"
  plain=$(time_run)
  with_mid=$(time_run --mid "$work/out.mid")
  messages=$(grep -c '^midi ' "$work/out.txt")
  awk -v m="$messages" -v t="$ticks" -v p="$plain" -v w="$with_mid" 'BEGIN {
    per = (m + 0 > 0) ? (w - p) * 1e6 / m : 0
    printf "%10s %10d %10.3f %10.3f %10.3f %14.3f\n", m, t, p, w, w - p, per }'
done
