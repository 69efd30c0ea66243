#!/usr/bin/env bash
# How far the program's notes lie from the ticks they belong to, heard through a JACK dummy
# server (synchronous, 256 frames at 48 kHz) inside a private network namespace: against a
# Link peer's tick grid (--link, the peer at 300 BPM: a tick every 50 ms) and, in the same
# run, the free-running program against its own nominal tick times (the default 50 ms), and a
# program that follows another's MIDI clock against the leader's clock grid (bench/sync_clock.sh,
# on a JACK server of its own). Each section prints the note-ons' phase error p50, p99 and max
# in ms; the goal with Link and with a followed clock is a p99 of at most 1 ms. Three voices among Seed blocks at their highest speed give the notes; the
# program runs with real-time priority below JACK's where the system allows it.
#
# A section is a function section_NAME, run in the order of `sections`; the helpers (the
# namespace, JACK, probe, peer, program) are in tests/e2e/sync_session.sh and
# tests/e2e/private_session.sh, the figures in bench/sync_phase.py.
# Usage: bench/sync.sh [build folder] [seconds (30)]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tests/e2e/sync_session.sh"
enter_private_network "$0" "$@"
source "$root/tests/e2e/private_session.sh"
build=$(realpath "${1:-$root/build}")
seconds=${2:-30}
program="$build/bin/zumbrel"
probe_program="$build/bin/jack_probe"
peer_program="$build/bin/link_peer"
data_dir="$root/data"
for binary in "$program" "$probe_program" "$peer_program"; do
    [ -x "$binary" ] || { echo "build $(basename "$binary") into $build first" >&2; exit 1; }
done
program_in_realtime # both sections alike, where the system allows it
figures="$root/bench/sync_phase.py"
sections=(link own clock)
speed_bar_end=(100 264 100 280 100 296) # near the right end of each voice's speed bar

# Plays the program for $seconds with the options given, into the probe; sets latency.
play() {
    start_probe
    start_program "$program" "$data_dir" --audio jack --clock --no-synth \
        --midi-connect zumbrel_probe:midi_in "$@"
    find_window
    wait_for 10 connected_port zumbrel:out_left system:playback_1 ||
        fail "out_left is not connected"
    # With the synthesiser muted the notes land where they leave midi_out, on the beat.
    latency=0
    if [[ " $* " == *" --link "* ]]; then
        wait_for 10 grep -q "zumbrel: Link: 1 peer" "$work/program.log" ||
            fail "the program did not find the Link peer"
    fi
    for ((i = 0; i < ${#speed_bar_end[@]}; i += 2)); do
        click "${speed_bar_end[i]}" "${speed_bar_end[i + 1]}"
    done
    click "${seed_button[@]}"
    click_away "${start_button[@]}"
    sleep "$seconds"
    click "${start_button[@]}"
    click "${bye_button[@]}"
    wait_for_exit 5000 || fail "the program still runs after Bye bye"
    stop_probe
}

section_link() {
    start_link_peer 300
    sleep 1 # the session the program meets is the older: its tempo wins
    play --link
    stop_link_peer
    /usr/bin/python3 "$figures" link "$work/probe.out" "$work/peer.out" "$latency"
}

section_own() {
    play
    /usr/bin/python3 "$figures" own "$work/probe.out" 50
}

section_clock() {
    bash "$root/bench/sync_clock.sh" "$build" "$seconds"
}

start_display
display_in_realtime
start_sync_jack
echo "load average $(cut -d' ' -f1 /proc/loadavg), $seconds s a section"
for section in "${sections[@]}"; do
    section_"$section"
done
