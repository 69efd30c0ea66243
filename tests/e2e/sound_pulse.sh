#!/usr/bin/env bash
# Runs the real program against a private PulseAudio server whose only sink is a null sink,
# records that sink, and checks that the toy is silent until "Start" and plainly audible
# once the balls bounce; then "Bye bye" must end it.
set -euo pipefail

source "$(dirname "$0")/private_session.sh"
read_program_arguments "$@"

start_pulse
start_display
start_program "$program" "$data_dir"
find_window 20

# A recording's first second or so can go missing while the server's monitor starts up, so
# the quiet stretch is recorded for longer than it needs to be.
record_sink "$work/before.wav" 3
# "Start" (Command1): 384,144 px, 49 x 25 px.
click 408 156
clicked=$(now_ms)
read -r before_length before_max before_rms < <(levels "$work/before.wav")
echo "before Start: ${before_length} s, max ${before_max}, rms ${before_rms}"
awk -v a="$before_length" 'BEGIN { exit !(a > 0.5) }' ||
    fail "the recording before Start is too short (${before_length:-none} s)"
awk -v v="$before_max" 'BEGIN { exit !(v != "" && v < 0.001) }' ||
    fail "not silent before Start (max amplitude ${before_max:-unknown})"

# The default SoundFont may be a compressed one whose first instrument takes seconds to decode
# on a busy machine: the sound is awaited in short recordings, for long enough that only a
# program that never sounds fails.
audible() {
    awk -v l="$1" -v v="$2" -v r="$3" 'BEGIN { exit !(l > 1 && v > 0.02 && r > 0.002) }'
}
heard=
for chunk in $(seq 1 20); do
    record_sink "$work/after$chunk.wav" 1.5
    read -r after_length after_max after_rms < <(levels "$work/after$chunk.wav")
    if audible "${after_length:-0}" "${after_max:-0}" "${after_rms:-0}"; then
        heard=$(($(now_ms) - clicked))
        break
    fi
done
[ -n "$heard" ] ||
    fail "not audible within $(($(now_ms) - clicked)) ms of Start (last: max ${after_max:-unknown}, rms ${after_rms:-unknown})"
echo "after Start: audible in the recording that ended ${heard} ms after the click" \
    "(max ${after_max}, rms ${after_rms})"

# "Bye bye" (Command10): 376,312 px, 105 x 17 px. The program must end by itself.
click 428 320
wait_for_exit 10000 || fail "the program did not end after Bye bye"
echo "$name: passed"
