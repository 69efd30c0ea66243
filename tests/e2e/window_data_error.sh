#!/usr/bin/env bash
# Without usable data files the real program shows the error in a message box, never its
# window, and ends with status 1 once the box is closed.
set -euo pipefail
source "$(dirname "$0")/private_session.sh"
read_program_arguments "$@"

start_display

mkdir "$work/missing" "$work/short"
cp "$data_dir/scales.dat" "$work/short/"
head -n 3 "$data_dir/chords.dat" >"$work/short/chords.dat"

for case in missing:scales.dat short:chords.dat; do
    folder=${case%%:*}
    file=${case#*:}
    start_program "$program" "$work/$folder"
    wait_for_window 15 "^Zumbrel$" || fail "$folder: no message box within 15 s"
    box=$window
    if main_window_exists; then
        fail "$folder: the main window was created"
    fi
    grep -q "$file" "$work/program.log" || fail "$folder: the error on stderr does not name $file"
    xdotool windowfocus --sync "$box" key Return
    wait_for_exit 5000 || fail "$folder: the program still runs after the box was closed"
    [ "$exit_status" -eq 1 ] || fail "$folder: the program ended with status $exit_status, not 1"
done
echo "$name: passed"
