#!/usr/bin/env bash
# Prints the figures of the built-in synthesiser for a build and, side by side in the same run,
# for a baseline build (the commit before a change), with the machine's load average at each:
#   - offline: SoundFont load time, output levels, render speed (synth_figures);
#   - the live output's open time and time until it sounds (synth_figures, this build only for
#     the second);
#   - the real program under Xvfb and a private PulseAudio null sink: start to a visible window
#     with the default SoundFont, the small one and no sound, against an empty Qt window of
#     the same size (empty_window);
#   - with "Start" clicked the moment the window shows: time from launch to the first sound,
#     memory with the default scene playing, then a sweep through all 128 instruments on the
#     three voices (right clicks on each voice's instrument number) while they play: the
#     dropouts recorded on the sink meanwhile (runs of exact zeros of 1 ms or more) and the
#     memory after;
#   - the same sweep inside the live output of this build (synth_figures sweep): underruns and
#     the longest time a block took to render, against a period.
#   - memory, CPU and start-up as ratios against FluidSynth's own player on the program's
#     recording of the same session and against the empty window (baseline_ratios.sh).
# Usage: bench/synth_figures.sh [build folder] [baseline build folder] [runs (5)]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
baseline=${2:+$(realpath "$2")}
runs=${3:-5}
for folder in "$build" ${baseline:+"$baseline"}; do
    for tool in synth_figures zumbrel live_audio_probe; do
        [ -x "$folder/bin/$tool" ] || { echo "build $tool into $folder first" >&2; exit 1; }
    done
done
[ -x "$build/bin/empty_window" ] || { echo "build empty_window into $build first" >&2; exit 1; }
source "$root/tests/e2e/private_session.sh"
probe="$build/bin/live_audio_probe"
small=/usr/share/sounds/sf2/TimGM6mb.sf2
builds=(after)
declare -A folder_of=([after]=$build)
if [ -n "$baseline" ]; then
    builds=(before after)
    folder_of[before]=$baseline
fi

load_average() {
    cut -d' ' -f1 /proc/loadavg
}

median() {
    sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'
}

steady_ms() {
    python3 -c 'import time; print(time.monotonic_ns() // 1000000)'
}

rss_kib() {
    awk '/^VmRSS/ {print $2}' "/proc/$program_pid/status"
}

echo "== offline, no sound server (load average $(load_average))"
for which in "${builds[@]}"; do
    echo "-- $which"
    PULSE_SERVER="unix:/nonexistent/no-sound-server" "${folder_of[$which]}/bin/synth_figures" 2>/dev/null |
        grep -v "live output\|audio buffer"
done

start_pulse
start_display
echo
echo "== live output with a PulseAudio null sink (load average $(load_average))"
for which in "${builds[@]}"; do
    echo "-- $which: $("${folder_of[$which]}/bin/synth_figures" | grep "live output")"
done

# Milliseconds from launching $@ to its visible window; ends it with SIGTERM.
window_ms() {
    local start shown
    start=$(now_ms)
    start_program "$@"
    wait_for_window 20 || fail "the window of $1 did not appear"
    shown=$(now_ms)
    kill -TERM "$program_pid"
    wait_for_exit 10000 || kill -9 "$program_pid"
    echo $((shown - start))
}

echo
echo "== start to a visible window, median of $runs runs each, interleaved"
declare -A times loads
configurations=(empty)
for which in "${builds[@]}"; do
    configurations+=("$which:default" "$which:small" "$which:none")
done
for _ in $(seq "$runs"); do
    for configuration in "${configurations[@]}"; do
        which=${configuration%%:*}
        sound=${configuration#*:}
        loads[$configuration]+="$(load_average) "
        case $configuration in
        empty) ms=$(window_ms "$build/bin/empty_window" "$root/data") ;;
        *:default) ms=$(window_ms "${folder_of[$which]}/bin/zumbrel" "$root/data") ;;
        *:small) ms=$(window_ms "${folder_of[$which]}/bin/zumbrel" "$root/data" --soundfont "$small") ;;
        *:none) ms=$(window_ms "${folder_of[$which]}/bin/zumbrel" "$root/data" --audio none) ;;
        esac
        times[$configuration]+="$ms "
    done
done
empty_median=$(tr ' ' '\n' <<<"${times[empty]}" | grep . | median)
printf '%-30s %8s %8s   %s\n' "" "median" "x empty" "runs (ms); load averages"
for configuration in "${configurations[@]}"; do
    value=$(tr ' ' '\n' <<<"${times[$configuration]}" | grep . | median)
    printf '%-30s %6s ms %8s   %s; %s\n' "$configuration" "$value" \
        "$(awk -v a="$value" -v b="$empty_median" 'BEGIN {printf "%.2f", a / b}')" \
        "${times[$configuration]}" "${loads[$configuration]}"
done

# One session: Start the moment the window shows, then the sweep through the instruments.
# Prints "first_sound_ms rss_playing_kib sweep_dropouts rss_after_sweep_kib load".
inst_label=(236 264 236 280 236 296)
start_button=(408 156)
bye_button=(428 320)
play_session() {
    local program=$1 launched first rss_playing rss_swept dropouts load
    load=$(load_average)
    # The sink's monitor starts delivering only after a moment: listen from before the launch.
    "$probe" listen 10 >"$work/first.txt" &
    local listener=$!
    sleep 2.5
    launched=$(steady_ms)
    start_program "$program" "$root/data"
    find_window
    click "${start_button[@]}"
    wait "$listener"
    first=$(awk '$1 == "first_sound_ms" {print $2}' "$work/first.txt")
    [ "$first" != none ] && first=$((first - launched))
    sleep 2
    rss_playing=$(rss_kib)
    "$probe" listen 25 >"$work/sweep.txt" &
    local sweeper=$!
    sleep 1
    for _ in $(seq 127); do
        for ((i = 0; i < ${#inst_label[@]}; i += 2)); do
            click "${inst_label[i]}" "${inst_label[i + 1]}" 3
        done
        sleep 0.03
    done
    wait "$sweeper"
    dropouts=$(awk '$1 == "dropouts" {print $2}' "$work/sweep.txt")
    rss_swept=$(rss_kib)
    click "${bye_button[@]}"
    wait_for_exit 10000 || fail "the program still runs after Bye bye"
    echo "$first $rss_playing $dropouts $rss_swept $load"
}

echo
echo "== Start clicked as the window shows, default SoundFont; then all 128 instruments on" \
    "each voice while playing ($runs runs each)"
printf '%-8s %-24s %-26s %-22s %-26s %s\n' "" "launch to first sound" "RSS playing the default" \
    "dropouts in the sweep" "RSS after the sweep" "load averages"
for which in "${builds[@]}"; do
    results=$(for _ in $(seq "$runs"); do play_session "${folder_of[$which]}/bin/zumbrel"; done)
    column() { cut -d' ' -f"$1" <<<"$results" | tr '\n' ' '; }
    med() { cut -d' ' -f"$1" <<<"$results" | grep -v none | median; }
    printf '%-8s %-24s %-26s %-22s %-26s %s\n' "$which" "$(med 1) ms" "$(med 2) KiB" \
        "$(med 3) ($(column 3))" "$(med 4) KiB" "$(column 5)"
    echo "         first sound per run (ms): $(column 1)"
done

echo
echo "== the sweep inside the live output (this build; load average $(load_average))"
"$build/bin/synth_figures" sweep

echo
echo "== against FluidSynth's own player and an empty Qt window"
"$root/bench/baseline_ratios.sh" "$build" "${baseline:-}" "$runs"
