#!/usr/bin/env bash
# Runs the real program against a private PulseAudio server whose only sink is a null sink,
# records that sink, and checks that the toy is silent until "Start" and plainly audible
# once the balls bounce. Everything it starts is stopped again on the way out.
set -euo pipefail

program=$(realpath "${1:?usage: sound_pulse.sh <zumbrel program> <data folder>}")
data_dir=$(realpath "${2:?usage: sound_pulse.sh <zumbrel program> <data folder>}")

work=$(mktemp -d)
started=()
cleanup() {
    local pid
    for pid in "${started[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${started[@]}"; do
        timeout 5 tail --pid="$pid" -f /dev/null 2>/dev/null || kill -9 "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "sound_pulse: $*" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}

# Polls a command until it succeeds, for at most $1 seconds.
wait_for() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# --- a private sound server ----------------------------------------------------------------
export XDG_RUNTIME_DIR="$work/runtime"
export HOME="$work/home"
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$HOME"
socket="$work/pulse.socket"
pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n --use-pid-file=no \
    --disable-shm=yes --log-target=stderr \
    --load="module-null-sink sink_name=nullsink" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$socket" \
    >"$work/pulseaudio.log" 2>&1 &
started+=($!)
export PULSE_SERVER="unix:$socket"
wait_for 15 pactl info || fail "the PulseAudio server did not come up"
pactl set-default-sink nullsink

# --- a private display -----------------------------------------------------------------------
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 800x600x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
started+=($!)
display_number=""
read -r -t 15 display_number <&"$display_fd" || true
[ -n "$display_number" ] || fail "Xvfb did not report a display"
export DISPLAY=":$display_number"

# --- the program -----------------------------------------------------------------------------
cd "$data_dir"
QT_QPA_PLATFORM=xcb "$program" >"$work/zumbrel.log" 2>&1 &
program_pid=$!
started+=("$program_pid")
window=$(timeout 20 xdotool search --sync --onlyvisible --name "Zumbrel" | head -n 1) ||
    fail "the window did not appear"
[ -n "$window" ] || fail "the window did not appear"

# Records the null sink for $2 seconds into $1.
record() {
    timeout --signal=INT "$2" parecord --device=nullsink.monitor --file-format=wav \
        --rate=44100 --channels=2 --latency-msec=20 "$1" 2>>"$work/parecord.log" || true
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
record "$work/before.wav" 2.5
# "Start" (Command1): 384,144 px, 49 x 25 px.
click_at 408 156
record "$work/after.wav" 3.5

read -r before_length before_max before_rms < <(levels "$work/before.wav")
read -r after_length after_max after_rms < <(levels "$work/after.wav")
echo "before Start: ${before_length} s, max ${before_max}, rms ${before_rms}; after Start: ${after_length} s, max ${after_max}, rms ${after_rms}"

awk -v a="$before_length" -v b="$after_length" 'BEGIN { exit !(a > 0.5 && b > 1) }' ||
    fail "the recordings are too short (${before_length:-none} s, ${after_length:-none} s)"
awk -v v="$before_max" 'BEGIN { exit !(v != "" && v < 0.001) }' ||
    fail "not silent before Start (max amplitude ${before_max:-unknown})"
awk -v v="$after_max" -v r="$after_rms" 'BEGIN { exit !(v != "" && v > 0.02 && r > 0.002) }' ||
    fail "not audible after Start (max ${after_max:-unknown}, rms ${after_rms:-unknown})"

# "Bye bye" (Command10): 376,312 px, 105 x 17 px. The program must end by itself.
click_at 428 320
timeout 10 tail --pid="$program_pid" -f /dev/null || fail "the program did not end after Bye bye"
echo "sound_pulse: passed"
