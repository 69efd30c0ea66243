#!/usr/bin/env bash
# Freezes a private PulseAudio server for a moment while the live synthesiser plays and while
# it is silent: the output's buffer and latency must grow after the underruns, but only in a
# pause (checked inside the test).
set -euo pipefail

live_tests=$(realpath "${1:?usage: sound_stall.sh <audio_live_tests program>}")
source "$(dirname "$0")/private_session.sh"
start_pulse
server=$pulse_pid

ZUMBREL_TEST_SOUND_SERVER_PID=$server "$live_tests" \
    --gtest_filter=LiveOutput.LengthensItsBufferAfterUnderrunsOnlyInAPause >"$work/live.log" 2>&1 ||
    { cat "$work/live.log" >&2; fail "the live test failed"; }
grep -q "\[  PASSED  \] 1 test" "$work/live.log" || { cat "$work/live.log" >&2; fail "the test did not run"; }
echo "$name: passed"
