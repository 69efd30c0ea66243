#!/usr/bin/env bash
# Soak of the real window: on a private X display with a private sound server, all voices in
# Chord mode at the fastest tempo, random clicks on the playfield and the safe controls for the
# given time; RSS and CPU sampled every 10 s; ends with "Bye bye" and checks status 0.
# Usage: bench/soak.sh [seconds (900)] [build folder (build)]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
duration=${1:-900}
build=$(realpath "${2:-$root/build}")
program="$build/bin/zumbrel"
[ -x "$program" ] || { echo "build zumbrel into $build first" >&2; exit 1; }
source "$root/tests/e2e/private_session.sh"
data_dir="$root/data"

start_pulse
start_display
start_program "$program" "$data_dir"
find_window

# Window coordinates in pixels (twips / 15) of the controls used.
start_button=(408 156)
fastest_tempo=(478 244) # right end of the tempo strip: the shortest interval that still ticks
chord_buttons=(456 262 456 281 456 300)
bye_button=(428 320)
# Controls that neither stop the run nor change the tempo or the Chord setting: the scale
# buttons, conductor modes, R, Seed, Border, Clear, Silence, Poly/Solo, and the voice and
# conductor bars.
safe_controls=(400 20 400 36 400 52 400 68 400 92 400 108 133 319 181 319 229 319 277 319
    361 319 360 186 420 186 408 215 392 262 392 278 392 295 50 262 100 278 150 295 170 262
    230 278 280 295 40 319 80 319 16 40 16 100 16 150 16 200)

for ((i = 0; i < ${#chord_buttons[@]}; i += 2)); do
    click "${chord_buttons[i]}" "${chord_buttons[i + 1]}"
done
click "${start_button[@]}"
click "${fastest_tempo[@]}"

clock_ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$program_pid/stat"; }
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$program_pid/status"; }

printf '%8s %10s %8s %8s\n' seconds "RSS KiB" "CPU %" clicks
start=$SECONDS
last_sample=$start
last_cpu=$(cpu_ticks)
clicks=0
rss_at_minute=""
samples=()
RANDOM=12345 # the same clicks on every run
while [ $((SECONDS - start)) -lt "$duration" ]; do
    if [ $((RANDOM % 10)) -lt 7 ]; then
        # Playfield (pixels 42 to 373 across, 10 to 246 down), left, middle or right button.
        click $((42 + RANDOM % 332)) $((10 + RANDOM % 237)) $((1 + RANDOM % 3))
    else
        pick=$(((RANDOM % (${#safe_controls[@]} / 2)) * 2))
        click "${safe_controls[pick]}" "${safe_controls[pick + 1]}" 1
    fi
    clicks=$((clicks + 1))
    sleep 0.1
    if [ $((SECONDS - last_sample)) -ge 10 ]; then
        [ -d "/proc/$program_pid" ] || fail "the program ended during the soak"
        now_cpu=$(cpu_ticks)
        elapsed=$((SECONDS - last_sample))
        rss=$(rss_kib)
        cpu=$(awk -v t=$((now_cpu - last_cpu)) -v hz="$clock_ticks" -v s="$elapsed" \
            'BEGIN { printf "%.1f", 100 * t / hz / s }')
        printf '%8d %10d %8s %8d\n' $((SECONDS - start)) "$rss" "$cpu" "$clicks"
        samples+=("$rss")
        if [ -z "$rss_at_minute" ] && [ $((SECONDS - start)) -ge 60 ]; then
            rss_at_minute=$rss
        fi
        last_sample=$SECONDS
        last_cpu=$now_cpu
    fi
done

final_rss=$(rss_kib)
click "${bye_button[@]}"
wait_for_exit 5000 || fail "the program still runs 5 s after Bye bye"
echo "clicks: $clicks in $((SECONDS - start)) s"
echo "RSS after the first minute: ${rss_at_minute:-n/a} KiB, at the end: $final_rss KiB," \
    "growth: $((final_rss - ${rss_at_minute:-$final_rss})) KiB"
echo "exit status after Bye bye: $exit_status"
[ "$exit_status" -eq 0 ] || fail "Bye bye ended the program with status $exit_status"
