#!/usr/bin/env bash
# Prints the figures of the built-in synthesiser: SoundFont load time and output levels
# (offline), live output open time with and without a sound server, the program's time from
# start to a visible window and its memory with and without the synthesiser playing, and the
# latency the sound server reports for the synthesiser's stream.
# Usage: bench/synth_figures.sh [build folder]   (default: build)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
figures="$build/bin/synth_figures"
program="$build/bin/zumbrel"
[ -x "$figures" ] && [ -x "$program" ] ||
    { echo "build synth_figures and zumbrel into $build first" >&2; exit 1; }
source "$root/tests/e2e/private_session.sh"
runs=5

echo "== offline, no sound server"
PULSE_SERVER="unix:/nonexistent/no-sound-server" "$figures"

start_pulse
start_display
echo
echo "== live output with a PulseAudio null sink"
"$figures" | grep "live output"

# Starts the program, prints milliseconds to a visible window and the resident memory in
# KiB one second later (the SoundFont is in by then), and ends it the way "Bye bye" does.
measure_program() {
    local start shown rss
    start=$(date +%s%N)
    start_program "$program" "$root/data"
    wait_for_window 20 || fail "the window did not appear"
    shown=$(date +%s%N)
    sleep 1
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$program_pid/status")
    if [ "${1:-}" = latency ]; then
        pactl list sink-inputs | grep -E "Buffer Latency|Sink Latency" | sed 's/^\s*/  /'
    fi
    kill -TERM "$program_pid"
    wait_for_exit 10000 || kill -9 "$program_pid"
    echo "$(((shown - start) / 1000000)) $rss"
}

median() {
    sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'
}

report_program() {
    local label=$1 results
    results=$(for _ in $(seq "$runs"); do measure_program | tail -n 1; done)
    printf '%-34s window shown after median %s ms, RSS median %s KiB (%s runs)\n' "$label" \
        "$(cut -d' ' -f1 <<<"$results" | median)" "$(cut -d' ' -f2 <<<"$results" | median)" "$runs"
}

echo
echo "== the program under Xvfb"
report_program "with the synthesiser playing:"
PULSE_SERVER="unix:/nonexistent/no-sound-server" report_program "no sound server (synth idle):"
echo "stream latency reported by the sound server:"
measure_program latency | head -n -1
