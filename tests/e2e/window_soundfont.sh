#!/usr/bin/env bash
# --soundfont: a file that cannot be played stops the program before its window opens, with
# status 2 and a line naming the file; a General MIDI SF3 is taken without complaint.
set -euo pipefail
source "$(dirname "$0")/private_session.sh"
read_program_arguments "$@"
sf3=/usr/share/sounds/sf3/MuseScore_General_Lite.sf3

start_display
printf 'plain text, not a SoundFont\n' >"$work/notes.sf2"
printf 'RIFF\0\020\0\0sfbkLIST\0\001\0\0INFO' >"$work/cut.sf2"
for soundfont in "$work/missing.sf2" "$work/notes.sf2" "$work/cut.sf2"; do
    start_program "$program" "$data_dir" --soundfont "$soundfont"
    wait_for_exit 5000 || fail "the program ran on with --soundfont $soundfont"
    [ "$exit_status" -eq 2 ] || fail "--soundfont $soundfont ended with status $exit_status"
    # The last line is the program's own; a library may have complained before it.
    tail -n 1 "$work/program.log" | grep -qF "zumbrel: --soundfont:" &&
        tail -n 1 "$work/program.log" | grep -qF "'$soundfont'" ||
        fail "the error does not name $soundfont"
done

start_program "$program" "$data_dir" --soundfont "$sf3"
find_window
sleep 1
click "${bye_button[@]}"
wait_for_exit 5000 || fail "the program still runs after Bye bye"
[ "$exit_status" -eq 0 ] || fail "--soundfont $sf3 ended with status $exit_status"
if grep -q "SoundFont" "$work/program.log"; then
    fail "the SF3 was not taken"
fi
echo "$name: passed"
