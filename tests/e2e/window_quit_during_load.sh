#!/usr/bin/env bash
# SIGTERM the moment the window shows, while the large SF3 SoundFont is still loading: the
# program ends within a second, with status 0, without waiting for the load.
set -euo pipefail
source "$(dirname "$0")/private_session.sh"
read_program_arguments "$@"
sf3=/usr/share/sounds/sf3/MuseScore_General_Lite.sf3

start_pulse
start_display
for run in 1 2 3; do
    start_program "$program" "$data_dir" --soundfont "$sf3"
    find_window
    asked=$(now_ms)
    kill -TERM "$program_pid"
    wait_for_exit 1000 || fail "run $run: still running 1 s after SIGTERM during the load"
    echo "run $run: ended $(($(now_ms) - asked)) ms after SIGTERM"
    [ "$exit_status" -eq 0 ] || fail "run $run: status $exit_status"
done
echo "$name: passed"
