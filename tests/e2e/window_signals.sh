#!/usr/bin/env bash
# SIGTERM and SIGINT end the real program the way "Bye bye" does: at once and with status 0.
set -euo pipefail
name=window_signals
program=$(realpath "${1:?usage: window_signals.sh <zumbrel program> <data folder>}")
data_dir=$(realpath "${2:?usage: window_signals.sh <zumbrel program> <data folder>}")
source "$(dirname "$0")/window_common.sh"

start_display
for signal in TERM INT; do
    start_program "$program" "$data_dir"
    find_window
    kill -s "$signal" "$program_pid"
    wait_for_exit 1000 || fail "the program still runs 1 s after SIG$signal"
    [ "$exit_status" -eq 0 ] || fail "SIG$signal ended the program with status $exit_status"
    if xdotool search --name "^Zumbrel! : A Sound Toy" >/dev/null 2>&1; then
        fail "the window is still there after SIG$signal"
    fi
done
echo "$name: passed"
