#!/usr/bin/env bash
# A sound server that is frozen when the program starts (kill -STOP) holds nothing back: the
# window shows within a second, and the sound comes once the server answers again.
set -euo pipefail
source "$(dirname "$0")/private_session.sh"
read_program_arguments "$@"
start_button=(408 156)
bye_button=(428 320)

start_pulse
start_display
kill -STOP "$pulse_pid"
thaw() { kill -CONT "$pulse_pid" 2>/dev/null || true; }
trap 'thaw; cleanup' EXIT
start_program "$program" "$data_dir" --soundfont /usr/share/sounds/sf2/TimGM6mb.sf2
wait_for_window 1 || fail "no window within 1 s while the sound server was frozen"
find_window
sleep 1
[ -s "$work/status" ] && fail "the program ended"
thaw
click "${start_button[@]}"
sleep 1.5
record_sink "$work/thawed.wav" 3
read -r length max rms < <(levels "$work/thawed.wav")
echo "after the server thawed: ${length} s, max ${max}, rms ${rms}"
awk -v v="$max" 'BEGIN { exit !(v > 0.02) }' || fail "no sound after the server thawed"
click "${bye_button[@]}"
wait_for_exit 5000 || fail "the program still runs after Bye bye"
[ "$exit_status" -eq 0 ] || fail "status $exit_status"
echo "$name: passed"
