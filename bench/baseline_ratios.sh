#!/usr/bin/env bash
# Prints the program's memory, CPU and start-up against two baselines run beside it, as ratios:
#   - FluidSynth's own command-line player (Debian's fluidsynth) playing the program's own
#     recording (--record) of the session just measured, on the same SoundFont, at the same
#     sample rate and period, with dynamic sample loading, the chorus off and the same gain,
#     into the same private PulseAudio null sink. The session: the default scene, all three
#     voices on chords, the fastest tempo, "Start". For both: CPU from /proc/PID/stat over the
#     same span after the sound starts, the sound server's CPU over that span beside it, and
#     the resident memory (VmRSS) at its end;
#   - an empty Qt window of the program's size (empty_window): start to a visible window, and
#     its resident memory once shown, the toolkit's own share of the program's.
# With a baseline build (the commit before a change) its program is measured too, interleaved.
# Run it under the timing lock: flock -o /work/tmp/timing.lock bench/baseline_ratios.sh ...
# Usage: bench/baseline_ratios.sh [build folder] [baseline build folder] [runs (5)]
set -euo pipefail
# A figure that cannot be taken ends the run, also inside $(...).
shopt -s inherit_errexit

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
baseline=${2:+$(realpath "$2")}
runs=${3:-5}
for folder in "$build" ${baseline:+"$baseline"}; do
    [ -x "$folder/bin/zumbrel" ] || { echo "build zumbrel into $folder first" >&2; exit 1; }
done
[ -x "$build/bin/empty_window" ] || { echo "build empty_window into $build first" >&2; exit 1; }
command -v fluidsynth >/dev/null || { echo "install fluidsynth (scripts/setup.sh test)" >&2; exit 1; }
source "$root/tests/e2e/private_session.sh"

# The toy's default SoundFont, picked as it picks it (defaultSoundFonts: FluidSynth's own
# setting first), and its live output's settings (PulseTiming).
configured=$(python3 -c '
import ctypes, ctypes.util
fluid = ctypes.CDLL(ctypes.util.find_library("fluidsynth"))
fluid.new_fluid_settings.restype = ctypes.c_void_p
value = ctypes.c_char_p()
settings = ctypes.c_void_p(fluid.new_fluid_settings())
if fluid.fluid_settings_dupstr(settings, b"synth.default-soundfont", ctypes.byref(value)) == 0 and value.value:
    print(value.value.decode())')
soundfont=""
for candidate in "$configured" /usr/share/sounds/sf2/default-GM.sf2 /usr/share/sounds/sf3/default-GM.sf3 \
    /usr/share/sounds/sf3/MuseScore_General.sf3 /usr/share/sounds/sf3/MuseScore_General_Lite.sf3; do
    [ -n "$candidate" ] && [ -f "$candidate" ] && { soundfont=$(readlink -f "$candidate"); break; }
done
[ -n "$soundfont" ] || { echo "no default SoundFont" >&2; exit 1; }
sample_rate=48000
period_frames=256
periods=2
settle_s=3 # from Start (or launch) until the span measured
span_s=10
clock_ticks=$(getconf CLK_TCK)

builds=(after)
declare -A folder_of=([after]=$build)
if [ -n "$baseline" ]; then
    builds=(before after)
    folder_of[before]=$baseline
fi

load_average() { cut -d' ' -f1 /proc/loadavg; }
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
rss_kib_of() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
# User and system time of every thread of process $1, in clock ticks.
cpu_ticks_of() {
    local stat fields
    stat=$(cat "/proc/$1/stat")
    read -r -a fields <<<"${stat##*) }"
    echo $((fields[11] + fields[12]))
}
percent() { awk -v t="$1" -v hz="$clock_ticks" -v s="$span_s" 'BEGIN {printf "%.1f", 100 * t / hz / s}'; }

# Measures process $1 and the sound server over the span; prints "cpu% server_cpu% rss_kib".
measure_span() {
    local pid=$1 own server own_after server_after rss
    [ -e "/proc/$pid" ] || fail "the program measured ended before the span"
    own=$(cpu_ticks_of "$pid")
    server=$(cpu_ticks_of "$pulse_pid")
    sleep "$span_s"
    [ -e "/proc/$pid" ] || fail "the program measured ended within the span"
    own_after=$(cpu_ticks_of "$pid")
    server_after=$(cpu_ticks_of "$pulse_pid")
    rss=$(rss_kib_of "$pid")
    echo "$(percent $((own_after - own))) $(percent $((server_after - server))) $rss"
}

# One session of the toy in folder $1, recorded into $2; prints "cpu server rss load".
toy_session() {
    local program=$1/bin/zumbrel take=$2 load figures
    load=$(load_average)
    start_program "$program" "$root/data" --record "$take" --soundfont "$soundfont"
    find_window
    for row in 256 272 288; do
        click 456 $((row + 9)) # the voice plays chords
    done
    click 480 244 # the right end of the tempo strip: the fastest tempo
    click "${start_button[@]}"
    sleep "$settle_s"
    figures=$(measure_span "$program_pid")
    sleep 2
    click "${bye_button[@]}"
    wait_for_exit 10000 || fail "the program still runs after Bye bye"
    [ -s "$take" ] || fail "no recording in $take"
    echo "$figures $load"
}

# FluidSynth's player on recording $1; prints "cpu server rss load".
fluidsynth_session() {
    local take=$1 load figures
    load=$(load_average)
    start_program "$(command -v fluidsynth)" "$work" -q -n -i -a pulseaudio -r "$sample_rate" \
        -z "$period_frames" -c "$periods" -C 0 -g 1.9 -o synth.dynamic-sample-loading=1 \
        "$soundfont" "$take"
    sleep "$settle_s"
    figures=$(measure_span "$program_pid")
    kill -TERM "$program_pid" 2>/dev/null || true
    wait_for_exit 10000 || kill -9 "$program_pid"
    echo "$figures $load"
}

# Milliseconds from launching $@ to its visible window; with rss=1 also its VmRSS 2 s later.
# Ends it with SIGTERM.
window_ms() {
    local start shown rss=""
    start=$(now_ms)
    start_program "$@"
    wait_for_window 20 || fail "the window of $1 did not appear"
    shown=$(now_ms)
    if [ "${with_rss:-0}" = 1 ]; then
        sleep 2
        rss=" $(rss_kib_of "$program_pid")"
    fi
    kill -TERM "$program_pid"
    wait_for_exit 10000 || kill -9 "$program_pid"
    echo "$((shown - start))$rss"
}

start_pulse
start_display
echo "FluidSynth $(fluidsynth --version 2>/dev/null | awk '/^FluidSynth runtime version/ {print $4}'), SoundFont $soundfont," \
    "$sample_rate Hz, $periods x $period_frames frames; span ${span_s} s from ${settle_s} s after Start"

echo
echo "== start to a visible window, median of $runs runs each, interleaved"
declare -A times loads
configurations=(empty)
for which in "${builds[@]}"; do configurations+=("$which"); done
for _ in $(seq "$runs"); do
    for configuration in "${configurations[@]}"; do
        loads[$configuration]+="$(load_average) "
        if [ "$configuration" = empty ]; then
            ms=$(window_ms "$build/bin/empty_window" "$root/data")
        else
            ms=$(window_ms "${folder_of[$configuration]}/bin/zumbrel" "$root/data")
        fi
        times[$configuration]+="$ms "
    done
done
empty_median=$(tr ' ' '\n' <<<"${times[empty]}" | grep . | median)
printf '%-8s %9s %8s   %s\n' "" "median" "x empty" "runs (ms); load averages"
for configuration in "${configurations[@]}"; do
    value=$(tr ' ' '\n' <<<"${times[$configuration]}" | grep . | median)
    printf '%-8s %6s ms %8s   %s; %s\n' "$configuration" "$value" "$(ratio "$value" "$empty_median")" \
        "${times[$configuration]}" "${loads[$configuration]}"
done

echo
echo "== the default scene on three chord voices at the fastest tempo ($runs runs each," \
    "interleaved), against FluidSynth's player on each run's recording"
declare -A results
for run in $(seq "$runs"); do
    for which in "${builds[@]}"; do
        take="$work/take-$which-$run.mid"
        line=$(toy_session "${folder_of[$which]}" "$take")
        results[$which]+="$line"$'\n'
        line=$(fluidsynth_session "$take")
        results[fluidsynth-$which]+="$line"$'\n'
    done
done
with_rss=1
empty_rss=$(for _ in $(seq "$runs"); do window_ms "$build/bin/empty_window" "$root/data"; done |
    cut -d' ' -f2 | median)

field() { grep . <<<"${results[$1]}" | cut -d' ' -f"$2" | tr '\n' ' '; }
field_median() { grep . <<<"${results[$1]}" | cut -d' ' -f"$2" | median; }
printf '%-18s %8s %10s %12s   %s\n' "" "CPU %" "server %" "RSS KiB" "runs: CPU; server; RSS; load averages"
for which in "${builds[@]}"; do
    for who in "$which" "fluidsynth-$which"; do
        printf '%-18s %8s %10s %12s   %s; %s; %s; %s\n' "$who" "$(field_median "$who" 1)" \
            "$(field_median "$who" 2)" "$(field_median "$who" 3)" "$(field "$who" 1)" \
            "$(field "$who" 2)" "$(field "$who" 3)" "$(field "$who" 4)"
    done
    toy_cpu=$(field_median "$which" 1)
    toy_server=$(field_median "$which" 2)
    toy_rss=$(field_median "$which" 3)
    fs_cpu=$(field_median "fluidsynth-$which" 1)
    fs_server=$(field_median "fluidsynth-$which" 2)
    fs_rss=$(field_median "fluidsynth-$which" 3)
    echo "  $which / FluidSynth: CPU $(ratio "$toy_cpu" "$fs_cpu"), with the server's" \
        "$(ratio "$(awk -v a="$toy_cpu" -v b="$toy_server" 'BEGIN {print a + b}')" \
            "$(awk -v a="$fs_cpu" -v b="$fs_server" 'BEGIN {print a + b}')")," \
        "RSS $(ratio "$toy_rss" "$fs_rss")"
done
echo "empty Qt window shown: RSS $empty_rss KiB (median of $runs)"
echo "load average at the end: $(load_average)"
