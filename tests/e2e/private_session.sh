#!/usr/bin/env bash
# Sourced by the end-to-end checks and the figures: a private X display, a private PulseAudio
# server with one null sink, the real program started from a folder, its window found by
# caption, clicks and screenshots in window coordinates, and clean-up of everything started.
# Nothing here touches the user's own display or sound server. The sourcing script sets
# `set -euo pipefail`; messages carry its name.

name=$(basename "$0" .sh)
work=$(mktemp -d)
started=()
main_window_caption="Zumbrel! : A Sound Toy"
# Window coordinates (pixels) of the controls the checks click.
start_button=(408 156)
clear_button=(460 156)
seed_button=(460 188)
bye_button=(428 320)
tempo_strip=(460 244)
instrument_bar=(200 264)
chord_button=(456 265)
solo_button=(404 281)
# The program's autosave goes here, never into the home folder of whoever runs the checks.
export XDG_STATE_HOME="$work/state"

# The start time of process $1 in clock ticks since boot, or nothing once it has ended: with
# the pid it names one process, where a pid alone may by now belong to somebody else.
start_time_of() {
    local stat fields
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    read -r -a fields <<<"${stat##*) }"
    echo "${fields[19]}"
}

# Whether the process tracked as "pid:start time" still runs.
still_running() {
    local pid=${1%%:*} since=${1#*:}
    [ -n "$since" ] && [ "$(start_time_of "$pid")" = "$since" ]
}

cleanup() {
    local entry
    for entry in "${started[@]}"; do
        still_running "$entry" && kill "${entry%%:*}" 2>/dev/null
    done
    for entry in "${started[@]}"; do
        still_running "$entry" || continue
        timeout 5 tail --pid="${entry%%:*}" -f /dev/null 2>/dev/null ||
            { still_running "$entry" && kill -9 "${entry%%:*}" 2>/dev/null; }
    done
    [ -n "${keep_work:-}" ] && cp -r "$work" "$keep_work"
    rm -rf "$work"
}
trap cleanup EXIT

# Remembers a background process so that it is stopped on the way out.
track() {
    started+=("$1:$(start_time_of "$1")")
}

fail() {
    echo "$name: $*" >&2
    local log
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; tail -n 20 "$log" >&2; }
    done
    [ -n "${display_server:-}" ] && ! still_running "$display_server" &&
        echo "(the X server of display ${DISPLAY:-} has ended)" >&2
    exit 1
}

# Sets `program` and `data_dir` from the arguments <zumbrel program> <data folder>.
read_program_arguments() {
    [ $# -ge 2 ] || { echo "usage: $(basename "$0") <zumbrel program> <data folder>" >&2; exit 2; }
    program=$(realpath "$1")
    data_dir=$(realpath "$2")
}

# Polls a command until it succeeds, for at most $1 seconds.
wait_for() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# The name of this script's private JACK server, the same on every run: JACK keeps a table of
# eight servers, a run that was killed leaves its server's entry there, and only a server of
# the same name takes it back. A server the user runs is never touched.
name_private_jack() {
    export JACK_DEFAULT_SERVER="zumbrel-test-$name"
    export JACK_NO_AUDIO_RESERVATION=1
    if jack_lsp >/dev/null 2>&1; then
        fail "a JACK server named $JACK_DEFAULT_SERVER still runs, left by an earlier run"
    fi
}

# A private JACK dummy server at 48 kHz and 256 frames, with the jackd options given; sets
# jack_pid.
start_private_jack() {
    [ "${JACK_DEFAULT_SERVER:-}" = "zumbrel-test-$name" ] || name_private_jack
    jackd "$@" -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
    jack_pid=$!
    track "$jack_pid"
    wait_for 15 jack_lsp || fail "the JACK dummy server did not come up"
}

# Whether JACK port $1 is connected to a port whose name holds $2; connect_port connects them
# unless they are.
connected() { jack_lsp -c "$1" | grep -q "$2"; }
connect_port() { connected "$1" "$2" || jack_connect "$1" "$2"; }

# The JACK probe ($probe_program) as client $1: its lines go to $work/$1.out, its pid to $1_pid.
start_named_probe() {
    "$probe_program" "$1" >"$work/$1.out" 2>"$work/$1.log" &
    track $!
    eval "$1_pid=$!"
    wait_for 10 grep -q ready "$work/$1.out" || fail "the probe $1 did not start"
}

now_ms() {
    echo $(($(date +%s%N) / 1000000))
}

# Starts Xvfb on a display number it picks itself and exports DISPLAY.
start_display() {
    local display_file="$work/display"
    # -noreset: every xdotool call is a client, and the server would otherwise start afresh
    # each time the last one leaves.
    Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp -noreset 9>"$display_file" \
        >"$work/xvfb.log" 2>&1 &
    track $!
    display_server=${started[-1]}
    wait_for 15 test -s "$display_file" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n 1 "$display_file")"
    wait_for 10 xdotool getdisplaygeometry || fail "the display $DISPLAY does not answer"
}

# Starts PulseAudio with the null sink "nullsink" and points PULSE_SERVER at it; sets
# pulse_pid.
start_pulse() {
    export XDG_RUNTIME_DIR="$work/runtime"
    export HOME="$work/home"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$HOME"
    pulse_socket="$work/pulse.socket"
    export PULSE_SERVER="unix:$pulse_socket"
    run_pulse_server
}

# Starts the private PulseAudio server (again, after it has ended) on its socket.
run_pulse_server() {
    rm -f "$pulse_socket"
    pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n --use-pid-file=no \
        --disable-shm=yes --log-target=stderr \
        --load="module-null-sink sink_name=nullsink" \
        --load="module-native-protocol-unix auth-anonymous=1 socket=$pulse_socket" \
        >>"$work/pulseaudio.log" 2>&1 &
    pulse_pid=$!
    track "$pulse_pid"
    wait_for 15 pactl info || fail "the PulseAudio server did not come up"
    pactl set-default-sink nullsink
}

# Records the null sink for $2 seconds into $1. A recording's first moments can go missing
# while the server's monitor starts up.
record_sink() {
    timeout --signal=INT "$2" parecord --device=nullsink.monitor --file-format=wav \
        --rate=44100 --channels=2 --latency-msec=20 "$1" 2>>"$work/parecord.log" || true
}

# Seconds into recording $1 of its first sample louder than $2 (of full scale), or nothing.
first_sound_in() {
    python3 - "$1" "$2" <<'PYTHON'
import array, sys, wave
with wave.open(sys.argv[1]) as recording:
    rate = recording.getframerate()
    samples = array.array("h", recording.readframes(recording.getnframes()))
limit = float(sys.argv[2]) * 32768
for index, sample in enumerate(samples):
    if abs(sample) > limit:
        print(f"{index / 2 / rate:.3f}")
        break
PYTHON
}

# Prints the length in seconds, the maximum amplitude and the RMS amplitude of a recording.
levels() {
    sox "$1" -n stat 2>&1 | awk -F: '/^Length/ {len=$2} /^Maximum amplitude/ {max=$2}
        /^RMS +amplitude/ {rms=$2} END {print len, max, rms}'
}

# Starts the program on the X display from folder $2, with the options that follow; sets
# program_pid. Its exit status lands in $work/status once it has ended.
start_program() {
    local program=$1 folder=$2
    shift 2
    rm -f "$work/status" "$work/pid"
    (
        cd "$folder"
        QT_QPA_PLATFORM=xcb "$program" "$@" >"$work/program.log" 2>&1 &
        echo $! >"$work/pid"
        status=0
        wait $! || status=$?
        echo "$status" >"$work/status"
    ) &
    track $!
    wait_for 5 test -s "$work/pid" || fail "the program did not start"
    program_pid=$(cat "$work/pid")
    track "$program_pid"
}

# Waits at most $1 milliseconds for the program to end; sets exit_status.
wait_for_exit() {
    local limit_ms=$1 start
    start=$(now_ms)
    until [ -s "$work/status" ]; do
        [ $(($(now_ms) - start)) -le "$limit_ms" ] || return 1
        sleep 0.02
    done
    exit_status=$(cat "$work/status")
}

# Waits at most $2 seconds for process $1 to end.
wait_for_process() {
    timeout "$2" tail --pid="$1" -f /dev/null
}

# Waits at most $1 seconds for a visible window whose caption matches $2 (the main window's
# by default); sets window. Polled every 5 ms: `xdotool search --sync` only looks twice a
# second, too coarse for the start-up figures.
wait_for_window() {
    local limit_ms=$(($1 * 1000)) caption=${2:-$main_window_caption} start
    start=$(now_ms)
    window=""
    until window=$(xdotool search --onlyvisible --name "$caption" 2>/dev/null | head -n 1) &&
        [ -n "$window" ]; do
        [ $(($(now_ms) - start)) -lt "$limit_ms" ] || return 1
        sleep 0.005
    done
}

# Whether any window, shown or not, carries the main window's caption.
main_window_exists() {
    xdotool search --name "$main_window_caption" >/dev/null 2>&1
}

# Presses keys ("ctrl+shift+s") in the main window, given the focus first (there is no
# window manager to give it).
keys() {
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key --clearmodifiers "$@"
}

# Answers the file dialog captioned $1 with the file $2, within 10 s.
answer_file_dialog() {
    local caption=$1 file=$2 main=$window
    wait_for_window 10 "^$caption\$" || fail "no dialog \"$caption\" appeared"
    local dialog=$window
    window=$main
    xdotool windowactivate --sync "$dialog" 2>/dev/null || xdotool windowfocus --sync "$dialog"
    sleep 0.3
    xdotool type --delay 5 "$file"
    xdotool key Return
    wait_for 10 bash -c "! xdotool search --onlyvisible --name '^$caption\$'" ||
        fail "the dialog \"$caption\" did not close"
}

# Finds the main window within $1 seconds (15 by default) and checks its size; sets window,
# window_x, window_y.
find_window() {
    local seconds=${1:-15}
    wait_for_window "$seconds" || fail "the window did not appear within $seconds s"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    window_x=$X
    window_y=$Y
    [ "${WIDTH}x${HEIGHT}" = "488x338" ] || fail "the window is ${WIDTH}x${HEIGHT}, not 488x338"
}

# A click at window coordinates x y with button $3 (1 left, 3 right).
click() {
    xdotool mousemove $((window_x + $1)) $((window_y + $2)) click "${3:-1}"
}

# Screenshot of the whole screen into $1.
screenshot() {
    import -window root "$1"
}

# Colour histogram of a region "WxH+X+Y" (window coordinates) of a screenshot: one line per
# colour, "count #RRGGBB".
histogram() {
    local shot=$1 width height x y
    IFS='x+' read -r width height x y <<<"$2"
    convert "$shot" -crop "${width}x${height}+$((window_x + x))+$((window_y + y))" +repage \
        -format %c histogram:info:- |
        sed -E 's/^ *([0-9]+):.*(#[0-9A-Fa-f]{6}).*/\1 \2/'
}

# Pixels of colour $3 (#RRGGBB) in region $2 of screenshot $1.
count_colour() {
    histogram "$1" "$2" | awk -v colour="$3" 'toupper($2) == toupper(colour) { n += $1 }
        END { print n + 0 }'
}

count_not_black() {
    histogram "$1" "$2" | awk '$2 != "#000000" { n += $1 } END { print n + 0 }'
}

count_colours() {
    histogram "$1" "$2" | wc -l
}

# Pixels that differ between two screenshots in region $3.
count_changed() {
    local width height x y crop
    IFS='x+' read -r width height x y <<<"$3"
    crop="${width}x${height}+$((window_x + x))+$((window_y + y))"
    convert "$1" -crop "$crop" +repage "$work/before.png"
    convert "$2" -crop "$crop" +repage "$work/after.png"
    compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1 || true
}
