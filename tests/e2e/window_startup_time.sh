#!/usr/bin/env bash
# Prints how long the real program takes from its start until its window is visible on a
# private X display, and from SIGTERM until the process has ended: five runs, each figure and
# the median, in milliseconds. A measurement, not a check.
set -euo pipefail
source "$(dirname "$0")/private_session.sh"
read_program_arguments "$@"

start_display
figures=()
endings=()
for run in 1 2 3 4 5; do
    begin=$(now_ms)
    start_program "$program" "$data_dir"
    wait_for_window 15 || fail "run $run: no window within 15 s"
    figures+=($(($(now_ms) - begin)))
    asked=$(now_ms)
    kill -s TERM "$program_pid"
    wait_for_exit 5000 || fail "run $run: the program did not end after SIGTERM"
    endings+=($(($(now_ms) - asked)))
done
median() {
    printf '%s\n' "$@" | sort -n | sed -n 3p
}
echo "start to window shown, ms: ${figures[*]}; median $(median "${figures[@]}")"
echo "SIGTERM to process ended, ms: ${endings[*]}; median $(median "${endings[@]}")"
