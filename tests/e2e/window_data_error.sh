#!/usr/bin/env bash
# Without usable data files the real program shows the error in a message box, never its
# window, and ends with status 1 once the box is closed.
set -euo pipefail
name=window_data_error
program=$(realpath "${1:?usage: window_data_error.sh <zumbrel program> <data folder>}")
data_dir=$(realpath "${2:?usage: window_data_error.sh <zumbrel program> <data folder>}")
source "$(dirname "$0")/window_common.sh"

start_display

mkdir "$work/missing" "$work/short"
cp "$data_dir/scales.dat" "$work/short/"
head -n 3 "$data_dir/chords.dat" >"$work/short/chords.dat"

for case in missing:scales.dat short:chords.dat; do
    folder=${case%%:*}
    file=${case#*:}
    start_program "$program" "$work/$folder"
    box=$(timeout 15 xdotool search --sync --onlyvisible --name "^Zumbrel$" | head -n 1) || true
    [ -n "$box" ] || fail "$folder: no message box within 15 s"
    if xdotool search --name "^Zumbrel! : A Sound Toy" >/dev/null 2>&1; then
        fail "$folder: the main window was created"
    fi
    grep -q "$file" "$work/program.log" || fail "$folder: the error on stderr does not name $file"
    xdotool windowfocus --sync "$box" key Return
    wait_for_exit 5000 || fail "$folder: the program still runs after the box was closed"
    [ "$exit_status" -eq 1 ] || fail "$folder: the program ended with status $exit_status, not 1"
done
echo "$name: passed"
