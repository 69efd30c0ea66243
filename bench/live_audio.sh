#!/usr/bin/env bash
# Live sound figures, the program's own output side by side with FluidSynth's own pulseaudio
# driver at 512 frames (the way sound used to be made), both inside a private PulseAudio
# server with one null sink, in one run:
#   - onset deviation from a strict grid: a wood block every 100 ms, sent from a thread that
#     sleeps until each grid time as the window's timer does; the onsets found in the sink's
#     recording, the median offset taken out (p50, p99, max of the absolute deviation); and
#     the same from the straight line that fits the onsets best, which takes out a steady
#     difference of rate (the output follows a sound card's drift as the server reports it);
#   - latency from the send to the sink: the time the recorder received the 1 ms piece holding
#     the onset, less the frames after the onset in it, minus the send time. It includes the
#     monitor's own delivery delay (about one 1 ms fragment and the server's wake-up), so it is
#     an upper bound, alike for both outputs;
#   - the load average of the machine at the start;
#   - dropouts (runs of >= 1 ms of exact zeros inside the music), underruns and late messages
#     (the own output's counters) over 60 s of the worst case (string chords on three voices
#     at full volume at the fastest tempo, the messages zumbrel-script computes, replayed at
#     their times);
#   - CPU seconds of the probe (output and recorder) and of the sound server over that run.
#   - the output side by side as it starts (a buffer of two periods that grows by a period
#     after each underrun) and started at a longer buffer, the one it settles at on a machine
#     that stalls (6 periods by default);
#   - how late this machine wakes a real-time thread, the stalls that the buffer must bridge;
#   - latency steps: how often the heard latency changed while playing (each lengthening of
#     the buffer moves every later note by a period);
#   - with a baseline build given, the baseline's own output in the same run, beside this
#     build's.
# Usage: bench/live_audio.sh [build folder] [seconds of the worst case, 60 by default]
#                            [periods of the settled stream, 6 by default]
#                            [baseline build folder]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
worst_seconds=${2:-60}
settled_periods=${3:-6}
baseline=${4:+$(realpath "$4")}
probe="$build/bin/live_audio_probe"
driver="$build/bin/zumbrel-script"
[ -x "$probe" ] && [ -x "$driver" ] ||
    { echo "build live_audio_probe and zumbrel-script into $build first" >&2; exit 1; }
[ -z "$baseline" ] || [ -x "$baseline/bin/live_audio_probe" ] ||
    { echo "build live_audio_probe into $baseline first" >&2; exit 1; }
source "$root/tests/e2e/private_session.sh"
source "$root/bench/worst_case.sh"
start_pulse

# The worst case's messages for the whole run: 13 ms ticks.
cp "$root/data/scales.dat" "$root/data/chords.dat" "$work/"
{ worst_case_setup; printf 'click Command1\nticks %d\n' $((worst_seconds * 1000 / 13 + 10)); } \
    >"$work/worst.script"
(cd "$work" && "$driver" worst.script >"$work/worst.midi")

server_cpu() {
    [ -n "$pulse_pid" ] || { echo 0; return; }
    awk -v hz="$(getconf CLK_TCK)" '{print ($14 + $15) / hz}' "/proc/$pulse_pid/stat"
}

# Runs probe $2 with the rest of the arguments, its figures into $work/$1.txt.
run() {
    local label=$1 probe=$2
    shift 2
    local before after
    before=$(server_cpu)
    "$probe" "$@" >"$work/$label.txt"
    after=$(server_cpu)
    echo "server_cpu_seconds $(awk -v a="$before" -v b="$after" 'BEGIN {print b - a}')" \
        >>"$work/$label.txt"
}

load=$(cut -d' ' -f1-3 /proc/loadavg)
"$probe" wakeups 20 >"$work/wakeups.txt"
columns=()
declare -A heading
for which in ${baseline:+before} after; do
    which_probe=$probe
    [ "$which" = before ] && which_probe="$baseline/bin/live_audio_probe"
    for output in own settled; do
        probe_output=$output
        [ "$output" = settled ] && probe_output="own:256x$settled_periods-$settled_periods"
        column="$which-$output"
        columns+=("$column")
        heading[$column]="$which, from 256 x 2"
        [ "$output" = settled ] && heading[$column]="$which, 256 x $settled_periods"
        run "grid-$column" "$which_probe" "$probe_output" grid 30
        run "worst-$column" "$which_probe" "$probe_output" replay "$work/worst.midi" \
            "$worst_seconds"
    done
done
columns+=(driver)
heading[driver]="FluidSynth driver (512)"
run "grid-driver" "$probe" driver grid 30
run "worst-driver" "$probe" driver replay "$work/worst.midi" "$worst_seconds"

field() {
    awk -v key="$2" '$1 == key {$1 = ""; print substr($0, 2)}' "$work/$1.txt"
}

# Each lengthening of the buffer while playing moved the notes after it: "a -> b" periods.
latency_steps() {
    [ -n "$(field "$1" buffer_periods)" ] || return 0
    field "$1" buffer_periods | awk '{print $3 - $1}'
}

echo "load average at the start: $load"
echo "real-time thread woken every 1 ms for 20 s, lateness: $(field wakeups wake_late_ms) ms"
printf '%-38s' ""
for column in "${columns[@]}"; do
    printf ' %-27s' "${heading[$column]}"
done
printf '\n'
row() {
    local label=$1 pattern=$2 key=$3 column value
    printf '%-38s' "$label"
    for column in "${columns[@]}"; do
        if [ "$key" = latency_steps ]; then
            value=$(latency_steps "$pattern-$column")
        else
            value=$(field "$pattern-$column" "$key")
        fi
        printf ' %-27s' "$value"
    done
    printf '\n'
}
row "grid: onsets found / sent" grid onsets
row "grid: onset deviation (ms)" grid deviation_ms
row "grid: from the fitted line (ms)" grid jitter_ms
row "grid: send-to-sink latency (ms)" grid latency_ms
row "grid: buffer periods, heard latency" grid buffer_periods
row "grid: latency steps while playing" grid latency_steps
row "grid: underruns" grid underruns
row "grid: late messages" grid late
row "worst case ${worst_seconds} s: dropouts" worst dropouts
row "worst case: underruns" worst underruns
row "worst case: buffer periods, latency" worst buffer_periods
row "worst case: latency steps" worst latency_steps
row "worst case: late messages" worst late
row "worst case: mapping re-locks" worst relocks
row "worst case: render thread real-time" worst realtime
row "worst case: probe CPU s" worst cpu_seconds
row "worst case: sound server CPU s" worst server_cpu_seconds
