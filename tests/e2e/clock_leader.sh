#!/usr/bin/env bash
# The program following a MIDI clock that a leader of another make sends: jack_midi_clock (a
# JACK client that sends clock, Start and Stop as JACK's transport rolls and stops, rolled here
# with jack_transport), on a private JACK dummy server at 256 and at 1024 frames, run
# synchronously (a client that is late makes the server's cycle late, which the probes see,
# instead of its events going out a cycle later unseen) with real-time scheduling where the
# machine grants it, as is the program. Two probes record the leader's midi_out and the program's on the server's
# one frame line. With the synthesiser muted the program's clocks go out on the leader's; with
# it, they go out with its sound, which is heard (the playback latency of its audio ports
# later) on the leader's clocks. A leader that jitters (-J) is followed with a steadier clock
# than its own; a new leader at another tempo after a Stop is followed within a beat; each
# Stop within 0.6 s. The checker leaves out only what a stall of the server held up; a session
# in which the server was starved (late several times a second) runs again, three times at most.
# usage: clock_leader.sh <zumbrel program> <data folder> <jack_probe program> [figures]
set -euo pipefail
source "$(dirname "$0")/private_session.sh"
source "$(dirname "$0")/sync_session.sh"
read_program_arguments "$@"
program_in_realtime
probe_program=$(realpath "$3")
mode=${4:-check}
checker="$(dirname "$0")/clock_leader_check.py"
soundfont=/usr/share/sounds/sf2/TimGM6mb.sf2
# How long each leader plays, in seconds.
play_seconds=${ZUMBREL_LEADER_SECONDS:-6}

command -v jack_midi_clock >/dev/null ||
    fail "jack_midi_clock is not installed (Debian's jack-midi-clock; scripts/setup.sh)"
name_private_jack
export PULSE_SERVER="unix:$work/no-pulse-server"

transport() { echo "$1" | jack_transport >/dev/null 2>&1; }

# A leader at $1 BPM, with jitter $2 (per cent, 0 for none), playing from the transport's start
# for play_seconds (twice that when jittered) and then stopped; it ends after the Stop.
lead() {
    local options=(-b "$1" -B) seconds=$play_seconds
    # A jittered leader plays twice as long: how evenly the program's clocks come beside it is
    # a spread over a few hundred clocks, which a short run tells only roughly.
    [ "$2" = 0 ] || { options+=(-J "$2"); seconds=$((2 * play_seconds)); }
    jack_midi_clock "${options[@]}" leader_probe:midi_in >"$work/leader.log" 2>&1 &
    local leader_pid=$!
    track "$leader_pid"
    wait_for 10 connected jack_midi_clock:mclk_out leader_probe:midi_in ||
        fail "jack_midi_clock did not start"
    # Retried: a connection request made while another client connects its ports can fail.
    wait_for 5 connect_port jack_midi_clock:mclk_out zumbrel:midi_in ||
        fail "cannot connect jack_midi_clock to the program"
    transport locate\ 0
    # A client that joins stalls the server for a moment: the leader starts after it.
    sleep "${ZUMBREL_LEADER_SETTLE:-1}"
    transport play
    sleep "$seconds"
    transport stop
    sleep 1
    kill -TERM "$leader_pid"
    wait_for_process "$leader_pid" 5 || fail "jack_midi_clock did not end"
}

# One server at $1 frames a period; the program with its synthesiser ($2 = synth) or without;
# the leaders that follow as "BPM JITTER" pairs. Judged (or, with figures, measured) at once.
session() {
    local period=$1 synth=$2
    shift 2
    local label="$period frames, $([ "$synth" = synth ] && echo "synthesiser" || echo "muted")"
    local realtime=--no-realtime
    chrt -f 10 true 2>/dev/null && realtime=--realtime
    jackd "$realtime" -S -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p "$period" \
        >"$work/jackd.log" 2>&1 &
    local jack=$!
    track "$jack"
    wait_for 15 jack_lsp || fail "the JACK dummy server did not come up"
    start_named_probe leader_probe
    start_named_probe follower_probe
    local sound=(--no-synth)
    [ "$synth" = synth ] && sound=(--soundfont "$soundfont")
    start_program "$program" "$data_dir" --audio jack --follow-clock --clock "${sound[@]}" \
        --midi-connect follower_probe:midi_in
    find_window
    wait_for 10 jack_lsp zumbrel:midi_in || fail "no port zumbrel:midi_in"
    wait_for 10 connected zumbrel:out_left system:playback || fail "out_left is not connected"
    click "${seed_button[@]}"
    click "${seed_button[@]}"
    sleep 1 # the SoundFont loads
    local latency
    latency=$(jack_lsp -l zumbrel:out_left | awk '/playback latency/ { print $6; exit }')
    [ -n "$latency" ] || fail "no playback latency for zumbrel:out_left"
    [ "$synth" = synth ] || latency=0
    local runs=()
    while [ $# -ge 2 ]; do
        lead "$1" "$2"
        runs+=("$1:$2")
        shift 2
    done
    kill -TERM "$program_pid"
    wait_for_process "$program_pid" 5 || fail "the program did not end"
    kill -TERM "$leader_probe_pid" "$follower_probe_pid"
    wait_for_process "$leader_probe_pid" 5 || fail "the leader's probe did not end"
    wait_for_process "$follower_probe_pid" 5 || fail "the program's probe did not end"
    kill -TERM "$jack"
    wait_for_process "$jack" 10 || fail "the JACK server did not end"
    echo "--- $label (heard $latency frames after midi_out), leaders ${runs[*]}"
    local status=0
    /usr/bin/python3 "$checker" "$work/leader_probe.out" "$work/follower_probe.out" \
        "$latency" "${runs[*]}" "$mode" || status=$?
    starved=$([ "$status" -eq 3 ] && echo 1 || echo 0)
    [ "$status" -eq 0 ] || [ "$starved" -eq 1 ] || fail "the program did not follow at $label"
}

# A session, run again while its server was starved.
judged_session() {
    local attempt
    for attempt in 1 2 3; do
        session "$@"
        [ "$starved" -eq 1 ] || return 0
    done
    fail "the server was starved in three sessions in a row at $1 frames: cannot judge"
}

start_display
# Steady, then jittered, then a new leader at another tempo after a Stop.
judged_session 256 muted 110 0 110 10 140 0
judged_session 256 synth 110 0
judged_session 1024 muted 110 0 110 10
judged_session 1024 synth 110 0
[ "$mode" = figures ] || echo "$name: passed"
