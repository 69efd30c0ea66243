#!/usr/bin/env bash
# SIGTERM and SIGINT end the real program the way "Bye bye" does: at once and with status 0.
set -euo pipefail
source "$(dirname "$0")/private_session.sh"
read_program_arguments "$@"

start_display
for signal in TERM INT; do
    start_program "$program" "$data_dir"
    find_window
    kill -s "$signal" "$program_pid"
    wait_for_exit 1000 || fail "the program still runs 1 s after SIG$signal"
    [ "$exit_status" -eq 0 ] || fail "SIG$signal ended the program with status $exit_status"
    if main_window_exists; then
        fail "the window is still there after SIG$signal"
    fi
done
echo "$name: passed"
