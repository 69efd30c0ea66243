#!/usr/bin/env bash
# Without usable data files the real program shows the error in a message box, never its
# window, and ends with status 1 once the box is closed.
set -euo pipefail
source "$(dirname "$0")/private_session.sh"
read_program_arguments "$@"

start_display

mkdir "$work/missing" "$work/short" "$work/bin"
cp "$data_dir/scales.dat" "$work/short/"
head -n 3 "$data_dir/chords.dat" >"$work/short/chords.dat"
# A copy outside the build tree with nothing installed beside it finds no data anywhere.
cp "$program" "$work/bin/zumbrel"

for case in missing:scales.dat:"$work/bin/zumbrel" short:chords.dat:"$program"; do
    IFS=: read -r folder file case_program <<<"$case"
    start_program "$case_program" "$work/$folder"
    wait_for_window 15 "^Zumbrel$" || fail "$folder: no message box within 15 s"
    box=$window
    if main_window_exists; then
        fail "$folder: the main window was created"
    fi
    grep -q "$file" "$work/program.log" || fail "$folder: the error on stderr does not name $file"
    if [ "$folder" = missing ]; then
        grep -qF "$work/missing" "$work/program.log" && grep -qF -- "--data" "$work/program.log" ||
            fail "missing: the error names neither the folders searched nor --data"
    fi
    xdotool windowfocus --sync "$box" key Return
    wait_for_exit 5000 || fail "$folder: the program still runs after the box was closed"
    [ "$exit_status" -eq 1 ] || fail "$folder: the program ended with status $exit_status, not 1"
done
echo "$name: passed"
