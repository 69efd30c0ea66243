#!/usr/bin/env bash
# Sourced by the sound checks and figures: a private PulseAudio server with one null sink,
# a private X display, and clean-up of everything started. Nothing here touches the user's
# own sound server or display.

session_work=$(mktemp -d)
session_started=()

session_cleanup() {
    local pid
    for pid in "${session_started[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${session_started[@]}"; do
        timeout 5 tail --pid="$pid" -f /dev/null 2>/dev/null || kill -9 "$pid" 2>/dev/null || true
    done
    rm -rf "$session_work"
}
trap session_cleanup EXIT

# Remembers a background process so that it is stopped on the way out.
session_track() {
    session_started+=("$1")
}

session_fail() {
    echo "$(basename "$0"): $*" >&2
    local log
    for log in "$session_work"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}

# Polls a command until it succeeds, for at most $1 seconds.
session_wait_for() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# Starts PulseAudio with the null sink "nullsink" and points PULSE_SERVER at it.
session_start_pulse() {
    export XDG_RUNTIME_DIR="$session_work/runtime"
    export HOME="$session_work/home"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$HOME"
    local socket="$session_work/pulse.socket"
    pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n --use-pid-file=no \
        --disable-shm=yes --log-target=stderr \
        --load="module-null-sink sink_name=nullsink" \
        --load="module-native-protocol-unix auth-anonymous=1 socket=$socket" \
        >"$session_work/pulseaudio.log" 2>&1 &
    session_track $!
    export PULSE_SERVER="unix:$socket"
    session_wait_for 15 pactl info || session_fail "the PulseAudio server did not come up"
    pactl set-default-sink nullsink
}

# Starts Xvfb on a free display and exports DISPLAY.
session_start_display() {
    local display_fd display_number=""
    exec {display_fd}<> <(:)
    Xvfb -displayfd "$display_fd" -screen 0 800x600x24 -nolisten tcp \
        >"$session_work/xvfb.log" 2>&1 &
    session_track $!
    read -r -t 15 display_number <&"$display_fd" || true
    exec {display_fd}<&-
    [ -n "$display_number" ] || session_fail "Xvfb did not report a display"
    export DISPLAY=":$display_number"
}

# Prints the id of the program's visible window once it shows, waiting at most $1 seconds.
session_find_window() {
    local deadline=$((SECONDS + $1)) window=""
    while [ -z "$window" ]; do
        window=$(xdotool search --onlyvisible --name "Zumbrel" 2>/dev/null | head -n 1) || true
        [ -n "$window" ] && break
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.01
    done
    echo "$window"
}

# Waits at most $2 seconds for process $1 to end.
session_wait_exit() {
    timeout "$2" tail --pid="$1" -f /dev/null
}
