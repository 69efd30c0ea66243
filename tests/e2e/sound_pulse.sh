#!/usr/bin/env bash
# Runs the real program against a private PulseAudio server whose only sink is a null sink,
# records that sink, and checks that the toy is silent until "Start" and plainly audible
# once the balls bounce; then "Bye bye" must end it.
set -euo pipefail

program=$(realpath "${1:?usage: sound_pulse.sh <zumbrel program> <data folder>}")
data_dir=$(realpath "${2:?usage: sound_pulse.sh <zumbrel program> <data folder>}")
source "$(dirname "$0")/sound_session.sh"

session_start_pulse
session_start_display

cd "$data_dir"
QT_QPA_PLATFORM=xcb "$program" >"$session_work/zumbrel.log" 2>&1 &
program_pid=$!
session_track "$program_pid"
window=$(session_find_window 20) || session_fail "the window did not appear"

# Records the null sink for $2 seconds into $1.
record() {
    timeout --signal=INT "$2" parecord --device=nullsink.monitor --file-format=wav \
        --rate=44100 --channels=2 --latency-msec=20 "$1" 2>>"$session_work/parecord.log" || true
}

# Prints the length in seconds, the maximum amplitude and the RMS amplitude of a recording.
levels() {
    sox "$1" -n stat 2>&1 | awk -F: '/^Length/ {len=$2} /^Maximum amplitude/ {max=$2}
        /^RMS +amplitude/ {rms=$2} END {print len, max, rms}'
}

# Left button on a control given in window pixels (the client area has no frame under Xvfb).
click_at() {
    xdotool mousemove --window "$window" "$1" "$2" click 1
}

# A recording's first second or so can go missing while the server's monitor starts up, so
# the quiet stretch is recorded for longer than it needs to be.
record "$session_work/before.wav" 3
# "Start" (Command1): 384,144 px, 49 x 25 px.
click_at 408 156
record "$session_work/after.wav" 3.5

read -r before_length before_max before_rms < <(levels "$session_work/before.wav")
read -r after_length after_max after_rms < <(levels "$session_work/after.wav")
echo "before Start: ${before_length} s, max ${before_max}, rms ${before_rms};" \
    "after Start: ${after_length} s, max ${after_max}, rms ${after_rms}"

awk -v a="$before_length" -v b="$after_length" 'BEGIN { exit !(a > 0.5 && b > 1) }' ||
    session_fail "the recordings are too short (${before_length:-none} s, ${after_length:-none} s)"
awk -v v="$before_max" 'BEGIN { exit !(v != "" && v < 0.001) }' ||
    session_fail "not silent before Start (max amplitude ${before_max:-unknown})"
awk -v v="$after_max" -v r="$after_rms" 'BEGIN { exit !(v != "" && v > 0.02 && r > 0.002) }' ||
    session_fail "not audible after Start (max ${after_max:-unknown}, rms ${after_rms:-unknown})"

# "Bye bye" (Command10): 376,312 px, 105 x 17 px. The program must end by itself.
click_at 428 320
session_wait_exit "$program_pid" 10 || session_fail "the program did not end after Bye bye"
echo "sound_pulse: passed"
