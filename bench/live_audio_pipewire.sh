#!/usr/bin/env bash
# How far the window's notes lie off the tick grid as heard on a null sink's monitor, three
# ways in one run: on PipeWire's own API (--audio pipewire) and through its PulseAudio service
# (--audio pulse) in a private PipeWire session, and through a private PulseAudio server. The
# scene is a steady rhythm (wood blocks on three voices at nearly their highest speed, a tick
# every 50 ms); from 5 s after Start the monitor is recorded for SECONDS and its onsets are
# fitted to a grid of ticks (tests/e2e/onset_grid.py: p50, p99, max of the distance in ms).
# The toy's own timer is in all three alike. Prints the load average beside each. A second
# line judges each note against itself (bench/heard_timing: the notes the program recorded,
# each rendered alone and found in the recording): how far each is heard off its due time
# (p50, p99, max in ms, the latency aside), FluidSynth's 64-frame grain included, and the
# steps in that latency while notes sound. The grid's figures read the notes' different
# attacks as well (p99 near 18 ms even for a render without a fault). In the PipeWire session
# the monitor is recorded a second time at once on the graph's own time (bench/graph_capture:
# each buffer where the time of its cycle puts it, the time of cycles the graph skipped kept
# as silence), judged on a third line with a constant latency, since that recording is on the
# steady clock: a recorder that only appends what it is given loses the skipped time, and its
# recording then shows steps that nobody heard. With a
# quantum given, PipeWire's own API is measured a second time with the graph forced to it
# (pw-metadata's clock.force-quantum): how much of what it shows is the graph's short cycle.
# With a baseline build given, its own program is measured on PipeWire's own API too, beside
# this build's in the same session (and at the quantum given), labelled "-baseline".
# Usage: bench/live_audio_pipewire.sh [build folder] [seconds (30)] [runs (1)] [quantum]
#                                     [baseline build folder]
# Run it under the shared lock: flock /work/tmp/timing.lock bench/live_audio_pipewire.sh ...
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
seconds=${2:-30}
runs=${3:-1}
quantum=${4:-}
baseline=${5:+$(realpath "$5")}
for binary in zumbrel zumbrel-script heard_timing graph_capture; do
    [ -x "$build/bin/$binary" ] || { echo "build $binary into $build first" >&2; exit 1; }
done
[ -z "$baseline" ] || [ -x "$baseline/bin/zumbrel" ] ||
    { echo "build zumbrel into $baseline first" >&2; exit 1; }
source "$root/tests/e2e/private_session.sh"
source "$root/tests/e2e/private_pipewire.sh"
data_dir="$root/data"
soundfont=/usr/share/sounds/sf2/TimGM6mb.sf2
make_rhythm_scene "$build/bin/zumbrel-script"

# Plays the scene with the options given and prints the figures of its recording, labelled $1;
# with the baseline's program when the label ends in "-baseline".
measure() {
    local label=$1 program=$build/bin/zumbrel
    shift
    [[ $label == *-baseline ]] && program=$baseline/bin/zumbrel
    start_program "$program" "$data_dir" --soundfont "$soundfont" --record "$work/$label.mid" \
        "$@" "$rhythm_scene"
    find_window 20
    click "${start_button[@]}"
    sleep 5
    local load
    load=$(cut -d' ' -f1 /proc/loadavg)
    local second_recorder=""
    if [[ $label == pipewire* ]]; then
        timeout $((seconds + 10)) "$build/bin/graph_capture" nullsink "$seconds" \
            "$work/$label.graph.raw" \
            >"$work/$label.graph.out" 2>&1 &
        second_recorder=$!
    fi
    record_raw "$work/$label.raw" "$seconds"
    [ -z "$second_recorder" ] || wait "$second_recorder" || true
    echo "$label (load $load): $(python3 "$root/tests/e2e/onset_grid.py" "$work/$label.raw" 50)"
    click "${bye_button[@]}"
    wait_for_exit 10000 || fail "the program still runs after Bye bye ($label)"
    /usr/bin/python3 "$root/bench/take_messages.py" "$work/$label.mid" >"$work/$label.notes"
    echo "  each note: $("$build/bin/heard_timing" "$work/$label.raw" "$work/$label.notes" "$soundfont")"
    if [ -n "$second_recorder" ]; then
        echo "  each note, on the graph's time ($(cat "$work/$label.graph.out")):" \
            "$("$build/bin/heard_timing" --steady-clock "$work/$label.graph.raw" "$work/$label.notes" \
                "$soundfont")"
    fi
}

start_display
for run in $(seq "$runs"); do
    echo "-- run $run"
    start_pipewire
    measure pipewire-native --audio pipewire
    [ -z "$baseline" ] || measure pipewire-native-baseline --audio pipewire
    measure pipewire-pulse --audio pulse
    if [ -n "$quantum" ]; then
        force_quantum "$quantum"
        measure "pipewire-native-$quantum" --audio pipewire
        [ -z "$baseline" ] || measure "pipewire-native-$quantum-baseline" --audio pipewire
        force_quantum 0
    fi
    kill_pipewire_daemons
    start_pulse
    measure pulseaudio --audio pulse
    kill "$pulse_pid"
    wait "$pulse_pid" 2>/dev/null || true
done
