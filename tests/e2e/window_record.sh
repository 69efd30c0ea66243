#!/usr/bin/env bash
# --record: a session ended by "Bye bye", SIGTERM or SIGINT leaves a complete Standard MIDI
# File that an independent reader parses, with every note closed, written over the old file
# only at the end, and the voices on the channels given with --channels (one of the takes);
# a folder that cannot be written stops the program before its window opens.
set -euo pipefail
source "$(dirname "$0")/private_session.sh"
read_program_arguments "$@"
checker="$(dirname "$0")/check_recording.py" # run by Debian's Python, which has python3-mido

start_display
out="$work/takes"
mkdir -p "$out"
for ending in byebye TERM INT; do
    take="$out/$ending.mid"
    echo "an older take" >"$take"
    channels=2,3,4
    [ "$ending" = TERM ] && channels=10,11,16
    started_at=$SECONDS
    start_program "$program" "$data_dir" --record "$take" --channels "$channels"
    find_window
    click "${start_button[@]}"
    sleep 3
    [ "$(cat "$take")" = "an older take" ] || fail "$ending: the old take changed during the session"
    case $ending in
    byebye) click "${bye_button[@]}" ;;
    *) kill -s "$ending" "$program_pid" ;;
    esac
    wait_for_exit 5000 || fail "$ending: the program still runs 5 s after the ending"
    [ "$exit_status" -eq 0 ] || fail "$ending: status $exit_status"
    /usr/bin/python3 "$checker" "$take" $((SECONDS - started_at + 1)) --channels "$channels" ||
        fail "$ending: bad recording"
    leftovers=$(find "$out" -name ".*" -type f | wc -l)
    [ "$leftovers" -eq 0 ] || fail "$ending: a temporary file was left behind"
done

# A folder that cannot be written: status 2 and a line naming the file, and no window.
for target in "$work/missing/take.mid" "$out"; do
    start_program "$program" "$data_dir" --record "$target"
    wait_for_exit 5000 || fail "the program ran on with --record $target"
    [ "$exit_status" -eq 2 ] || fail "--record $target ended with status $exit_status, not 2"
    grep -qF "$target" "$work/program.log" || fail "the error does not name $target"
done
echo "$name: passed"
