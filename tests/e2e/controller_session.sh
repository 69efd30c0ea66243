#!/usr/bin/env bash
# A MIDI controller on the real program, on a private JACK dummy server and display: a bad
# controller file gives one line naming it and no bindings; Ctrl+M and a real click on the
# instrument bar, then a CC from a JACK client, bind the bar (said on stderr, kept in
# $XDG_CONFIG_HOME/zumbrel/controller.json); the CC then moves the bar, and the program change
# and the next notes follow it; the mouse moving the bar sends its value back on control_out
# (and nothing of it on midi_out); the binding survives a restart; another mouse button in
# learn mode removes it.
# usage: controller_session.sh <zumbrel program> <data folder> <jack_controller program>
set -euo pipefail
source "$(dirname "$0")/private_session.sh"
read_program_arguments "$@"
controller_program=$(realpath "$3")
export XDG_CONFIG_HOME="$work/config"
bindings="$XDG_CONFIG_HOME/zumbrel/controller.json"
export PULSE_SERVER="unix:$work/no-pulse-server"

name_private_jack
start_private_jack --no-realtime
start_display

# The controller: lines written to the fifo are sent; what comes back is in controller.out.
mkfifo "$work/to_controller"
"$controller_program" ctl <"$work/to_controller" >"$work/controller.out" 2>"$work/controller.log" &
track $!
controller_pid=$!
exec 7>"$work/to_controller"
wait_for 10 grep -q ready "$work/controller.out" || fail "the controller did not start"
send() { echo "$*" >&7; }

# Starts the program on JACK with its ports wired to the controller.
start_wired() {
    start_program "$program" "$data_dir" --audio jack --no-synth --no-autoconnect \
        --midi-connect ctl:notes_in "$@"
    find_window
    wait_for 10 jack_lsp zumbrel:midi_in || fail "no port zumbrel:midi_in under JACK"
    wait_for 10 jack_lsp zumbrel:control_out || fail "no port zumbrel:control_out"
    jack_connect ctl:midi_out zumbrel:midi_in
    jack_connect zumbrel:control_out ctl:feedback_in
}
stop_program() {
    kill -TERM "$program_pid"
    wait_for_process "$program_pid" 10 || fail "the program did not end"
}
# The program changes heard so far on notes_in: "STATUS PROGRAM" each.
program_changes() { awk '$1 == "note" && length($3) == 4 { print substr($3,1,2), substr($3,3,2) }' "$work/controller.out"; }
feedback() { awk '$1 == "feedback" { print $3 }' "$work/controller.out"; }

# --- a bad file: one line naming it, and no bindings -------------------------------------
mkdir -p "$XDG_CONFIG_HOME/zumbrel"
printf '{"bindings": [{"control": "voice 1 instrument", "cc": 20, "channel": 1}, {"control": "nothing", "cc": 21, "channel": 1}]}' >"$bindings"
start_wired
sleep 0.5
[ "$(grep -c "controller file $bindings" "$work/program.log")" -eq 1 ] ||
    fail "a bad controller file did not give one line naming it"
grep -q 'no control is named "nothing"' "$work/program.log" || fail "the line does not say what is wrong"
send cc 1 20 100
sleep 0.5
[ -z "$(program_changes)" ] || fail "a binding of a bad file was taken"
stop_program
rm "$bindings"

# --- learn by clicks and a CC --------------------------------------------------------------
start_wired
keys ctrl+m
wait_for 5 bash -c "xdotool getwindowname $window | grep -q 'MIDI learn: click a control'" ||
    fail "learn mode does not show in the title"
click "${instrument_bar[@]}"
sleep 0.3
[ -z "$(program_changes)" ] || fail "a click in learn mode acted on the toy"
send cc 1 20 100
wait_for 5 grep -q "bound to CC 20 on channel 1" "$work/program.log" ||
    fail "the CC did not bind the clicked control"
voice=$(sed -n 's/.*MIDI learn: voice \([1-3]\) instrument bound to CC 20 on channel 1.*/\1/p' "$work/program.log")
[ -n "$voice" ] || fail "the instrument bar was not the control bound"
keys Escape
wait_for 5 bash -c "! xdotool getwindowname $window | grep -q 'MIDI learn'" ||
    fail "Escape did not leave learn mode"
grep -q '"control": "voice '"$voice"' instrument"' "$bindings" || fail "the binding was not kept in $bindings"

# The CC moves the bar: a program change of the value a press there gives, on the voice's
# channel (voice n plays on channel n+1), and the notes that follow play on.
send cc 1 20 40
expected=$(python3 -c 'import math; reach = 1572 - 75; print("%02x" % math.floor(127 * (40 / 127 * reach) / 1572))')
channel_status=$(printf 'c%x' "$voice")
wait_for 5 bash -c "grep -q '^note [0-9]* ${channel_status}${expected}\$' '$work/controller.out'" ||
    fail "the CC did not set the instrument (no program change ${channel_status}${expected})"
click "${seed_button[@]}"
keys space
wait_for 10 bash -c "grep -q '^note [0-9]* 9$(printf %x "$voice")' '$work/controller.out'" ||
    fail "no notes of voice $voice after the CC"

# The mouse moves the bar: its value comes back on control_out, nothing of it on midi_out.
before=$(feedback | wc -l)
click $((instrument_bar[0] - 60)) "${instrument_bar[1]}"
wait_for 5 bash -c "[ \$(awk '\$1 == \"feedback\"' '$work/controller.out' | wc -l) -gt $before ]" ||
    fail "moving the bar with the mouse sent nothing on control_out"
last=$(feedback | tail -n 1)
[ "${last:0:4}" = "b014" ] || fail "the feedback was not CC 20 on channel 1: $last"
[ "$((16#${last:4:2}))" -lt 40 ] || fail "the feedback value $((16#${last:4:2})) is not left of 40"
grep -q '^note [0-9]* b0' "$work/controller.out" && fail "controller values went out on midi_out"

# --- the binding survives a restart ----------------------------------------------------------
stop_program
start_wired
send cc 1 20 127
expected=$(python3 -c 'import math; reach = 1572 - 75; print("%02x" % math.floor(127 * reach / 1572))')
wait_for 5 bash -c "grep -q '^note [0-9]* ${channel_status}${expected}\$' '$work/controller.out'" ||
    fail "the binding did not survive a restart"

# --- another button in learn mode removes the binding --------------------------------------
keys ctrl+m
click "${instrument_bar[@]}" 3
wait_for 5 grep -q "voice $voice instrument is no longer bound" "$work/program.log" ||
    fail "a right click in learn mode did not remove the binding"
keys ctrl+m
grep -q '"control"' "$bindings" && fail "the removed binding is still in $bindings"
stop_program
exec 7>&-
echo "$name: passed"
