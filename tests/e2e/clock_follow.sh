#!/usr/bin/env bash
# Two programs on a private JACK dummy server: the first sends its MIDI clock (--clock), the
# second follows it (--follow-clock) with the first's midi_out connected to its midi_in; a
# probe client records each one's midi_out. The follower's notes fall on the leader's clock
# grid (also after the leader's tempo changes), it starts and stops with the leader (Space
# pressed in the leader's window), a Stop and
# a Continue from elsewhere (the probe's midi_out) stop it and let it go on from where it
# stood, and when the clocks are cut (the ports disconnected) it stops within 0.6 s and says so
# once. Without a JACK server under --audio auto, it says once that no clock can be followed.
# The checker runs under Debian's Python, which has python3-mido.
# usage: clock_follow.sh <zumbrel program> <data folder> <jack_probe program> [figures SECONDS]
set -euo pipefail
source "$(dirname "$0")/private_session.sh"
read_program_arguments "$@"
probe_program=$(realpath "$3")
mode=${4:-check}
play_seconds=${5:-4}
checker="$(dirname "$0")/clock_follow_check.py"

name_private_jack
# No PulseAudio either: under --audio auto the output finds no server at all.
export PULSE_SERVER="unix:$work/no-pulse-server"

# The follower, a second program beside the one start_program runs; its stderr in
# follower.log.
start_follower() {
    (
        cd "$data_dir"
        QT_QPA_PLATFORM=xcb "$program" "$@" >"$work/follower.log" 2>&1 &
        echo $! >"$work/follower.pid"
        wait $! || true
    ) &
    track $!
    wait_for 5 test -s "$work/follower.pid" || fail "the follower did not start"
    follower_pid=$(cat "$work/follower.pid")
    track "$follower_pid"
}

# Disconnects two ports and prints the steady-clock time (microseconds) just before, and how
# long the disconnection took.
disconnect_timed() {
    python3 -c 'import subprocess, sys, time
before = time.monotonic()
subprocess.run(["jack_disconnect", sys.argv[1], sys.argv[2]], check=True)
print(int(before * 1e6), int((time.monotonic() - before) * 1e6))' "$1" "$2"
}

start_display

# --- no JACK server under --audio auto: said once, and the toy keeps its own time -----------
start_follower --data "$data_dir" --follow-clock --no-autoconnect
no_server_line="zumbrel: --follow-clock: no JACK server, so no MIDI clock can be followed"
wait_for 10 grep -qF "$no_server_line" "$work/follower.log" ||
    fail "the follower did not say that no clock can be followed without a JACK server"
sleep 2 # the output tries the server again meanwhile
[ "$(grep -cF "$no_server_line" "$work/follower.log")" -eq 1 ] ||
    fail "the follower said more than once that no clock can be followed"
kill -TERM "$follower_pid"
wait_for_process "$follower_pid" 5 || fail "the follower did not end without a JACK server"

# --- a leader and its follower ------------------------------------------------------------------
# Synchronous, so that every client finishes its cycle before the next one starts, and with
# real-time scheduling where the machine grants it.
realtime=--no-realtime
chrt -f 10 true 2>/dev/null && realtime=--realtime
start_private_jack "$realtime" -S
start_named_probe leader_probe
start_named_probe follower_probe

start_program "$program" "$data_dir" --audio jack --clock --no-synth --no-autoconnect \
    --midi-connect leader_probe:midi_in
find_window
leader_window=$window
wait_for 10 jack_lsp zumbrel:midi_out || fail "no port zumbrel:midi_out"

# JACK names the second client of the same name itself.
start_follower --data "$data_dir" --audio jack --follow-clock --clock --no-synth \
    --no-autoconnect --midi-connect follower_probe:midi_in
follower_in() { jack_lsp | grep -v '^zumbrel:' | grep -m1 '^zumbrel.*:midi_in$'; }
wait_for 15 follower_in || fail "the follower has no port midi_in"
follower_port=$(follower_in)
wait_for 5 connect_port zumbrel:midi_out "$follower_port" ||
    fail "cannot connect the leader to $follower_port"
wait_for 5 connected "${follower_port%:midi_in}:midi_out" follower_probe:midi_in ||
    fail "the follower's midi_out is not connected to its probe"
wait_for 5 connect_port follower_probe:midi_out "$follower_port" ||
    fail "cannot connect the probe to $follower_port"
# The follower's window, moved off the leader's, gets blocks to bounce on: more notes.
other_window() {
    xdotool search --onlyvisible --name "$main_window_caption" 2>/dev/null |
        grep -vx "$leader_window" | head -n 1
}
wait_for 15 other_window || fail "the follower's window did not appear"
window=$(other_window)
xdotool windowmove --sync "$window" 500 0 2>/dev/null || xdotool windowmove "$window" 500 0
eval "$(xdotool getwindowgeometry --shell "$window")"
window_x=$X
window_y=$Y
click "${seed_button[@]}"
click "${seed_button[@]}"
window=$leader_window
eval "$(xdotool getwindowgeometry --shell "$window")"
window_x=$X
window_y=$Y

# Start, play, a new tempo, Stop, and Start again: each followed.
keys space
sleep 2
click "${tempo_strip[@]}"
sleep "$play_seconds"
keys space
sleep 1
keys space
sleep 2
kill -USR2 "$follower_probe_pid" # Stop
sleep 0.5
kill -USR1 "$follower_probe_pid" # Continue
sleep 1.5
# The clocks are cut while both play.
read -r before took < <(disconnect_timed zumbrel:midi_out "$follower_port")
# The disconnection took effect at some moment while jack_disconnect ran (a busy machine may
# hold it up for a few hundred milliseconds): the checker is given the whole span.
echo "the clocks were cut (jack_disconnect took $((took / 1000)) ms)"
sleep 1.5
grep -q "zumbrel: the MIDI clock stopped coming; stopping" "$work/follower.log" ||
    fail "the follower did not say that the clock stopped coming"
[ "$(grep -c "^zumbrel:" "$work/follower.log")" -eq 1 ] || fail "the follower said more than one line"
keys space
sleep 0.3

kill -TERM "$follower_pid" "$program_pid"
wait_for_process "$follower_pid" 5 || fail "the follower did not end"
wait_for_process "$program_pid" 5 || fail "the leader did not end"
kill -TERM "$leader_probe_pid" "$follower_probe_pid"
wait_for_process "$leader_probe_pid" 5 || fail "the leader's probe did not end"
wait_for_process "$follower_probe_pid" 5 || fail "the follower's probe did not end"

if [ "$mode" = figures ]; then
    /usr/bin/python3 "$checker" "$work/leader_probe.out" "$work/follower_probe.out" "$before" "$took" figures
else
    /usr/bin/python3 "$checker" "$work/leader_probe.out" "$work/follower_probe.out" "$before" "$took" ||
        fail "the follower did not follow"
    echo "$name: passed"
fi
