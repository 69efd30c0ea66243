#!/usr/bin/env bash
# Renders two scenes with `zumbrel-script --wav` and prints their levels (sox stats): the
# worst case a user reaches in a few clicks (three voices of five-note string chords, program
# 48, faded up to full volume, at the fastest tempo, 2400 ticks) and the default scene (Start,
# 600 ticks). The worst case must peak at or below -1 dBFS with no flat (clipped) stretches;
# the default scene should reach an RMS of -26 dBFS or more.
# Usage: bench/render_levels.sh [zumbrel-script]
set -euo pipefail
source "$(dirname "$0")/script_driver.sh"

source "$root/bench/worst_case.sh"

report() {
    local label=$1 script=$2
    printf '%s' "$script" >"$work/scene.script"
    (cd "$work" && "$driver" scene.script --wav scene.wav >/dev/null)
    echo "== $label"
    sox "$work/scene.wav" -n stats 2>&1 |
        grep -E "^(Pk lev dB|RMS lev dB|Flat factor|Pk count|Length s)"
}

report "worst case: string chords x 3 at full volume, 13 ms ticks, 2400 ticks" \
    "$(worst_case_setup)"$'\nclick Command1\nticks 2400\n'
report "default scene: Start, 600 ticks" $'click Command1\nticks 600\n'
