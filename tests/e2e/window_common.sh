# Shared by the window's end-to-end checks: a private X display, the real program started from
# a folder, its window found by name, screenshots and clicks in window coordinates. Sourced
# by a script that has set `name` (for messages) and `set -euo pipefail`.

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
    echo "$name: $*" >&2
    local log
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

now_ms() {
    echo $(($(date +%s%N) / 1000000))
}

# Starts Xvfb on a display number it picks itself and exports DISPLAY.
start_display() {
    local display_file="$work/display"
    Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp 9>"$display_file" \
        >"$work/xvfb.log" 2>&1 &
    started+=($!)
    wait_for 15 test -s "$display_file" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n 1 "$display_file")"
    wait_for 10 xdotool getdisplaygeometry || fail "the display $DISPLAY does not answer"
}

# Starts the program from folder $2; sets program_pid. Its exit status lands in
# $work/status once it has ended.
start_program() {
    local program=$1 folder=$2
    rm -f "$work/status" "$work/pid"
    (
        cd "$folder"
        "$program" >"$work/program.log" 2>&1 &
        echo $! >"$work/pid"
        status=0
        wait $! || status=$?
        echo "$status" >"$work/status"
    ) &
    started+=($!)
    wait_for 5 test -s "$work/pid" || fail "the program did not start"
    program_pid=$(cat "$work/pid")
    started+=("$program_pid")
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

# Finds the main window by its caption; sets window, window_x, window_y.
find_window() {
    window=$(timeout 15 xdotool search --sync --onlyvisible --name "^Zumbrel! : A Sound Toy" |
        head -n 1) || true
    [ -n "$window" ] || fail "the window did not appear within 15 s"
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
