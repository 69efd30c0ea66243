#!/usr/bin/env bash
# The rhythm as heard from the real window: on a private X display with a private PulseAudio
# null sink, three voices on a short percussive instrument (program 115, the wood block) at
# their highest speed among Seed blocks at the default tempo (a tick every 50 ms); from 10 s
# after the start, 60 s of the sink recorded. Prints how far the onsets lie from the grid of
# ticks fitted to them (p50, p99, max) and the steps in that distance (the latency changing
# while playing), with the load average; for a baseline build too when one is given, in the
# same run.
# Usage: bench/window_rhythm.sh [build folder] [baseline build folder] [seconds (60)] [runs (1)]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
baseline=${2:+$(realpath "$2")}
seconds=${3:-60}
runs=${4:-1}
probe="$build/bin/live_audio_probe"
for folder in "$build" ${baseline:+"$baseline"}; do
    [ -x "$folder/bin/zumbrel" ] || { echo "build zumbrel into $folder first" >&2; exit 1; }
done
[ -x "$probe" ] || { echo "build live_audio_probe into $build first" >&2; exit 1; }
source "$root/tests/e2e/private_session.sh"
start_pulse
start_display

# Window coordinates in pixels of the controls used.
inst_label=(236 264 236 280 236 296)  # each voice's instrument number: a right click is +1
speed_bar_end=(100 264 100 280 100 296) # near the right end of each voice's speed bar
seed_button=(460 188)
start_button=(408 156)
bye_button=(428 320)
woodblock=115

measure() {
    local program=$1 started
    started=$SECONDS
    start_program "$program" "$root/data"
    find_window
    for ((i = 0; i < ${#inst_label[@]}; i += 2)); do
        for _ in $(seq "$woodblock"); do
            xdotool mousemove $((window_x + inst_label[i])) $((window_y + inst_label[i + 1])) \
                click 3
        done
        click "${speed_bar_end[i]}" "${speed_bar_end[i + 1]}"
    done
    click "${seed_button[@]}"
    click "${start_button[@]}"
    sleep $((10 - (SECONDS - started) > 0 ? 10 - (SECONDS - started) : 0))
    echo "load average $(cut -d' ' -f1 /proc/loadavg)"
    "$probe" rhythm "$seconds" 50 || true
    click "${bye_button[@]}"
    wait_for_exit 10000 || fail "the program still runs after Bye bye"
}

for _ in $(seq "$runs"); do
    for which in ${baseline:+before} after; do
        folder=$build
        [ "$which" = before ] && folder=$baseline
        echo "-- $which"
        measure "$folder/bin/zumbrel"
    done
done
