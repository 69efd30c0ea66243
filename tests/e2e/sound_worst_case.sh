#!/usr/bin/env bash
# Plays the loudest scene a user reaches in a few clicks (three voices of five-note string
# chords at full volume at the fastest tempo) through a private PulseAudio null sink and checks
# that what the sink receives is loud but never clipped, and that the server knows the stream
# as Zumbrel's music.
set -euo pipefail

source "$(dirname "$0")/private_session.sh"
read_program_arguments "$@"

start_pulse
start_display
start_program "$program" "$data_dir"
find_window 20

# Window pixels: rows of the voice controls at y 256, 272 and 288.
for row in 256 272 288; do
    # "Inst": each right click steps the program up by one, from 0 to 48 (strings).
    xdotool mousemove $((window_x + 236)) $((window_y + row + 8)) click --repeat 48 --delay 2 3
    # "Command7": chords instead of notes.
    click 456 $((row + 9))
    # "vol": the right button fades the voice up to full volume.
    click 364 $((row + 8)) 3
done
# The right end of the tempo strip (Picture12): the fastest tempo.
click 480 244
# "Start".
click 408 156

# Float samples, so that a clipped sample shows as a full-scale one.
timeout --signal=INT 8 parecord --device=nullsink.monitor --file-format=wav --format=float32le \
    --rate=48000 --channels=2 --latency-msec=20 "$work/worst.wav" 2>>"$work/parecord.log" || true

pactl list sink-inputs >"$work/sink-inputs.txt"
for property in 'application.name = "Zumbrel"' 'media.role = "music"' \
    'application.icon_name = "org.zumbrel.Zumbrel"'; do
    grep -qF "$property" "$work/sink-inputs.txt" || fail "the stream lacks $property"
done

# Samples at or beyond -0.01 dBFS count as clipped; the limiter holds everything at -1 dBFS.
read -r length peak clipped < <(sox "$work/worst.wav" -t f32 -c 1 - remix 1 2 2>/dev/null |
    python3 -c '
import array, sys
data = array.array("f", sys.stdin.buffer.read())
print(len(data) / 48000, max((abs(v) for v in data), default=0.0),
      sum(1 for v in data if abs(v) >= 0.9989))')
echo "worst case: ${length} s, peak ${peak}, clipped samples ${clipped}"
awk -v a="$length" 'BEGIN { exit !(a > 5) }' || fail "the recording is too short (${length} s)"
awk -v p="$peak" 'BEGIN { exit !(p > 0.3) }' || fail "the worst case was not reached (peak ${peak})"
[ "$clipped" -eq 0 ] || fail "${clipped} samples clipped"

# "Bye bye".
click 428 320
wait_for_exit 10000 || fail "the program did not end after Bye bye"
echo "$name: passed"
