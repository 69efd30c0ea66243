#!/usr/bin/env bash
# Start-up that the program must survive: a named pipe, an endless device or an oversized file
# in place of a data file is refused at once with a message box and status 1; SIGTERM during
# start-up ends the program without waiting; without a usable display it says so in one line.
set -euo pipefail
source "$(dirname "$0")/private_session.sh"
read_program_arguments "$@"

# No display at all: one line and status 1, before anything else is tried.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" >"$work/nodisplay.log" 2>&1 ||
    status=$?
[ "$status" -eq 1 ] || fail "without a display the program ended with status $status, not 1"
expected="no display: set DISPLAY or run under a desktop session"
[ "$(cat "$work/nodisplay.log")" = "$expected" ] ||
    fail "without a display it said '$(cat "$work/nodisplay.log")'"
# A display that is named but cannot be reached: the toolkit's own lines, then the same line
# and status 1 rather than an abort.
status=0
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:65000 "$program" >"$work/unreachable.log" 2>&1 ||
    status=$?
[ "$status" -eq 1 ] || fail "with an unreachable display the program ended with status $status"
[ "$(tail -n 1 "$work/unreachable.log")" = "$expected" ] ||
    fail "with an unreachable display it ended with '$(tail -n 1 "$work/unreachable.log")'"

start_display

# A folder with good data files, one of them replaced by what $2 makes of it.
make_folder() {
    local folder="$work/$1" file=$2 maker=$3
    mkdir "$folder"
    cp "$data_dir/scales.dat" "$data_dir/chords.dat" "$folder/"
    rm "$folder/$file"
    "$maker" "$folder/$file"
}
make_fifo() { mkfifo "$1"; }
make_zero_link() { ln -s /dev/zero "$1"; }
make_oversized() { head -c $((1024 * 1024 + 1)) /dev/zero | tr '\0' ',' >"$1"; }

make_folder fifo scales.dat make_fifo
make_folder zero chords.dat make_zero_link
make_folder big scales.dat make_oversized

# Each is refused at once, named on stderr (a wait on the pipe or a read of the endless device
# would never get there), shown in a box instead of the window, and a SIGTERM closes the box.
for case in fifo:scales.dat:"named pipe" zero:chords.dat:"character device" \
    big:scales.dat:"larger than"; do
    IFS=: read -r folder file what <<<"$case"
    start_program "$program" "$work/$folder"
    wait_for 5 grep -q "$file: .*$what" "$work/program.log" ||
        fail "$folder: stderr does not say '$file: ... $what'"
    wait_for_window 15 "^Zumbrel$" || fail "$folder: no message box within 15 s"
    if main_window_exists; then
        fail "$folder: the main window was created"
    fi
    kill -s TERM "$program_pid"
    wait_for_exit 1000 || fail "$folder: the program still runs 1 s after SIGTERM"
    [ "$exit_status" -eq 1 ] || fail "$folder: the program ended with status $exit_status, not 1"
done

# SIGTERM sent during start-up, before any window exists, ends the program promptly
# (by the signal's default action, or through the box if start-up was already over).
# A shell starts background programs with SIGINT ignored, and a program cannot undo that
# before its own code runs; this starter gives it the default action first, as a terminal does.
cat >"$work/start-with-default-signals" <<STARTER
#!/bin/sh
exec env --default-signal=INT,TERM "$program"
STARTER
chmod +x "$work/start-with-default-signals"
is_running_program() {
    [ "$(readlink "/proc/$program_pid/exe")" = "$program" ]
}
for signal in TERM INT; do
    start_program "$work/start-with-default-signals" "$work/fifo"
    wait_for 5 is_running_program || fail "the program did not start"
    kill -s "$signal" "$program_pid"
    wait_for_exit 1000 || fail "the program still runs 1 s after SIG$signal during start-up"
done
echo "$name: passed"
