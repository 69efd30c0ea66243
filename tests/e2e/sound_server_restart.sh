#!/usr/bin/env bash
# The sound server goes away while the toy plays (kill -9, as when PipeWire or PulseAudio
# restarts) and comes back on the same socket: the program says so once, the balls never stop,
# its stream is back within two seconds of the server, and the sound with it.
set -euo pipefail
source "$(dirname "$0")/private_session.sh"
read_program_arguments "$@"
playfield=333x238+42+10
start_button=(408 156)
bye_button=(428 320)

start_pulse
start_display
start_program "$program" "$data_dir" --soundfont /usr/share/sounds/sf2/TimGM6mb.sf2
find_window 20
click "${start_button[@]}"
# A new stream and the server's monitor take a moment to get going.
sleep 3
record_sink "$work/before.wav" 2.5
read -r _ before_max _ < <(levels "$work/before.wav")
awk -v v="$before_max" 'BEGIN { exit !(v > 0.02) }' || fail "not audible before (max $before_max)"

kill -KILL "$pulse_pid"
wait "$pulse_pid" 2>/dev/null || true
import -window root "$work/away1.png"
sleep 1
import -window root "$work/away2.png"
[ "$(count_changed "$work/away1.png" "$work/away2.png" "$playfield")" -gt 20 ] ||
    fail "the balls stopped with the sound server"

run_pulse_server
returned=$(now_ms)
stream_is_back() { pactl list sink-inputs | grep -q 'application.name = "Zumbrel"'; }
wait_for 5 stream_is_back || fail "no stream on the server 5 s after its return"
back_ms=$(($(now_ms) - returned))
echo "the program's stream is back ${back_ms} ms after the server"
[ "$back_ms" -le 2000 ] || fail "the stream came back only ${back_ms} ms after the server"
# A null sink that has been idle answers a new stream's first request only when it next wakes,
# up to two seconds later (a sound card runs all the time): the sound follows then.
record_sink "$work/after.wav" 5
read -r after_length after_max _ < <(levels "$work/after.wav")
echo "after the server's return: ${after_length} s recorded, max ${after_max}"
awk -v v="$after_max" 'BEGIN { exit !(v > 0.02) }' || fail "no sound after the server's return"

[ "$(grep -c "has gone" "$work/program.log")" -eq 1 ] ||
    fail "the program did not say once that the server went away"
click "${bye_button[@]}"
wait_for_exit 5000 || fail "the program still runs after Bye bye"
[ "$exit_status" -eq 0 ] || fail "status $exit_status after the server came back"
echo "$name: passed"
