#!/usr/bin/env bash
# Without usable data files the real program shows the error in a message box, never its
# window, and ends with status 1 once the box is closed. A folder given with --data that lacks
# a file is such a case even where other folders hold both.
set -euo pipefail
source "$(dirname "$0")/private_session.sh"
read_program_arguments "$@"

start_display

mkdir "$work/missing" "$work/short" "$work/half" "$work/bin"
cp "$data_dir/scales.dat" "$work/short/"
head -n 3 "$data_dir/chords.dat" >"$work/short/chords.dat"
cp "$data_dir/chords.dat" "$work/half/"
# A copy outside the build tree with nothing installed beside it finds no data anywhere.
cp "$program" "$work/bin/zumbrel"

# Each case: folder the program starts in : file the error names : program : --data folder.
for case in missing:scales.dat:"$work/bin/zumbrel": short:chords.dat:"$program": \
    half:scales.dat:"$program":"$work/half"; do
    IFS=: read -r folder file case_program given <<<"$case"
    if [ -n "$given" ]; then
        # Started in the shipped data folder, which holds both files.
        start_program "$case_program" "$data_dir" --data "$given"
    else
        start_program "$case_program" "$work/$folder"
    fi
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
    if [ -n "$given" ]; then
        grep -qF "$given" "$work/program.log" ||
            fail "$folder: the error does not name the folder given with --data"
    fi
    xdotool windowfocus --sync "$box" key Return
    wait_for_exit 5000 || fail "$folder: the program still runs after the box was closed"
    [ "$exit_status" -eq 1 ] || fail "$folder: the program ended with status $exit_status, not 1"
done
echo "$name: passed"
