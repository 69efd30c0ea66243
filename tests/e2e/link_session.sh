#!/usr/bin/env bash
# The program in time with a peer of a shared Link session, inside a private network
# namespace (loopback alone) with its own X display and JACK dummy server: MIDI clock at the
# session's tempo, a peer's tempo change followed within a beat and the tempo strip's proposed
# to the peer; every note heard on the session's tick grid and a start on a bar line; with
# --link-start-stop, Start and Stop both ways; the peers counted on stderr and Ctrl+L leaving.
# usage: link_session.sh <zumbrel> <data folder> <jack_probe> <link_peer>
set -euo pipefail
source "$(dirname "$0")/sync_session.sh"
enter_private_network "$0" "$@"
source "$(dirname "$0")/private_session.sh"
read_program_arguments "$@"
program_in_realtime
probe_program=$(realpath "$3")
peer_program=$(realpath "$4")
checker="$(dirname "$0")/link_check.py"
speed_bar_end=(100 264 100 280 100 296) # near the right end of each voice's speed bar

start_display
display_in_realtime
start_sync_jack

# Starts the balls for many bounces: the voices at their highest speed among many Seed blocks.
start_many_bounces() {
    for ((i = 0; i < ${#speed_bar_end[@]}; i += 2)); do
        click "${speed_bar_end[i]}" "${speed_bar_end[i + 1]}"
    done
    for _ in 1 2 3; do
        click "${seed_button[@]}"
    done
    click_away "${start_button[@]}"
}

# Plays at the peer's 97 BPM for a while, for the phase alone.
measure_phase_again() {
    rm -f "$work/marks"
    start_probe
    start_link_peer 97
    sleep 1
    start_program "$program" "$data_dir" --audio jack --link --clock --no-synth \
        --midi-connect zumbrel_probe:midi_in
    find_window
    wait_for 10 grep -q "zumbrel: Link: 1 peer" "$work/program.log" ||
        fail "the program did not find the peer"
    wait_for 10 connected_port zumbrel:out_left system:playback_1 ||
        fail "out_left is not connected"
    # With the synthesiser muted the notes land where they leave midi_out, on the beat.
    latency=0
    start_many_bounces
    sleep 3
    mark playing
    sleep 24
    click "${start_button[@]}"
    click "${bye_button[@]}"
    wait_for_exit 5000 || fail "the program still runs after Bye bye"
    stop_probe
    stop_link_peer
}

# --- tempo and phase: --link --clock, the peer at 97 BPM ---------------------------------------
start_probe
start_link_peer 97
sleep 1 # the session the program meets is the older: its tempo wins
start_program "$program" "$data_dir" --audio jack --link --clock --no-synth \
    --midi-connect zumbrel_probe:midi_in
find_window
wait_for 10 grep -q "zumbrel: Link: 1 peer" "$work/program.log" ||
    fail "the program did not say it found the peer"
grep -q "zumbrel: Link: joined" "$work/program.log" || fail "the program did not say it joined"
wait_for 10 grep -q "^peers 1" "$work/peer.out" || fail "the peer did not find the program"
wait_for 10 connected_port zumbrel:out_left system:playback_1 || fail "out_left is not connected"
# With the synthesiser muted the notes land where they leave midi_out, on the beat.
latency=0
start_many_bounces
sleep 3 # up to a bar (2.5 s at 97 BPM) before the first tick
mark playing
sleep 16
peer_says tempo 133
sleep 8
mark clicked
click_away "${tempo_strip[@]}"
sleep 3
click "${start_button[@]}"
sleep 0.3
keys ctrl+l
wait_for 5 grep -q "zumbrel: Link: left" "$work/program.log" || fail "Ctrl+L did not leave"
click "${bye_button[@]}"
wait_for_exit 5000 || fail "the program still runs after Bye bye"
[ "$exit_status" -eq 0 ] || fail "status $exit_status"
stop_probe
stop_link_peer
/usr/bin/python3 "$checker" tempo "$work/probe.out" "$work/peer.out" "$work/marks" "$latency" ||
    fail "tempo"
# The phase is judged away from the dummy server's stalls (which this machine's processors
# pausing can cause); when they left too little to judge, the phase is measured again alone
# and the note-ons of every measurement are judged together.
phase_status=0
/usr/bin/python3 "$checker" phase "$work/probe.out" "$work/peer.out" "$work/marks" "$latency" \
    "$work/phase_pool" || phase_status=$?
for attempt in 1 2; do
    [ "$phase_status" -eq 3 ] || break
    echo "link_session: measuring the phase again ($attempt)"
    phase_status=0
    measure_phase_again
    /usr/bin/python3 "$checker" phase "$work/probe.out" "$work/peer.out" "$work/marks" \
        "$latency" "$work/phase_pool" || phase_status=$?
done
[ "$phase_status" -eq 0 ] || fail "phase"

# --- start and stop shared: --link-start-stop ----------------------------------------------------
rm -f "$work/marks"
start_probe
start_link_peer 120 --start-stop
sleep 1
start_program "$program" "$data_dir" --audio jack --link --link-start-stop --clock --no-synth \
    --midi-connect zumbrel_probe:midi_in
find_window
wait_for 10 grep -q "zumbrel: Link: 1 peer" "$work/program.log" ||
    fail "the program did not say it found the peer"
mark peer_start
peer_says start
sleep 3
mark peer_stop
peer_says stop
sleep 1
mark toy_start
click_away "${start_button[@]}"
sleep 3
mark toy_stop
click "${start_button[@]}"
sleep 1
stop_link_peer
wait_for 5 grep -q "zumbrel: Link: no peers" "$work/program.log" ||
    fail "the program did not say the peer left"
click "${bye_button[@]}"
wait_for_exit 5000 || fail "the program still runs after Bye bye"
[ "$exit_status" -eq 0 ] || fail "status $exit_status"
stop_probe
/usr/bin/python3 "$checker" startstop "$work/probe.out" "$work/peer.out" "$work/marks" 0 ||
    fail "start and stop"
echo "$name: passed"
