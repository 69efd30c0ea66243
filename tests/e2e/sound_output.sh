#!/usr/bin/env bash
# Runs the live synthesiser test against a private PulseAudio null sink and listens: held
# organ notes must be heard, and nothing may ring on after the silence sweep.
set -euo pipefail

live_tests=$(realpath "${1:?usage: sound_output.sh <audio_live_tests program>}")
source "$(dirname "$0")/private_session.sh"
start_pulse

# Records the null sink until killed, into $1.
start_recording() {
    parecord --device=nullsink.monitor --file-format=wav --rate=44100 --channels=2 \
        --latency-msec=20 "$1" 2>>"$work/parecord.log" &
    recorder=$!
    track "$recorder"
}

stop_recording() {
    kill -INT "$recorder"
    wait_for_process "$recorder" 5 || fail "parecord did not stop"
}

wait_for_mark() {
    wait_for "$2" grep -q "live-output: $1" "$work/live.log" ||
        fail "the live test never reached '$1'"
}

# The server's monitor needs a moment before it delivers; give it that before playing.
start_recording "$work/playing.wav"
sleep 2.5
"$live_tests" --gtest_filter=LiveOutput.PlaysAndFallsSilentAfterTheSweep \
    >"$work/live.log" 2>&1 &
live=$!
track "$live"
wait_for_mark playing 20
wait_for_mark "sweep and drain" 20
stop_recording
wait_for_mark swept 20
start_recording "$work/swept.wav"
sleep 2
stop_recording
wait_for_process "$live" 20 || fail "the live test did not end"
wait "$live" || fail "the live test failed"

read -r playing_length playing_max playing_rms < <(levels "$work/playing.wav")
read -r swept_length swept_max swept_rms < <(levels "$work/swept.wav")
grep "took" "$work/live.log"
echo "playing: ${playing_length} s, max ${playing_max}, rms ${playing_rms};" \
    "after the sweep: ${swept_length} s, max ${swept_max}, rms ${swept_rms}"

awk -v a="$playing_length" -v b="$swept_length" 'BEGIN { exit !(a > 1 && b > 0.3) }' ||
    fail "the recordings are too short (${playing_length:-none} s, ${swept_length:-none} s)"
awk -v v="$playing_max" -v r="$playing_rms" 'BEGIN { exit !(v > 0.02 && r > 0.002) }' ||
    fail "the held notes were not heard (max ${playing_max:-unknown})"
awk -v v="$swept_max" 'BEGIN { exit !(v != "" && v < 0.001) }' ||
    fail "still sounding after the sweep (max ${swept_max:-unknown})"
echo "$name: passed"
