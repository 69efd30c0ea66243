#!/usr/bin/env bash
# Phase error of a program that follows another's MIDI clock (--follow-clock), on private JACK
# dummy servers. First against the toy itself as the leader: the follower's note-ons against
# the leader's tick grid (every sixth clock from its Start), beside the leader's own note-ons
# against the same grid. Then against jack_midi_clock, a leader of another make, at 256 and
# 1024 frames, with the synthesiser muted and sounding, plain and jittered (-J 10): for each
# run the offset (median, signed) and p50/p90/p99 of the program's clocks and note-ons from
# the leader's clocks, and the standard deviation of the spacing of the program's clocks
# beside the leader's. Goals: p99 of the follower at most 1 ms against a steady leader; the
# spacing's deviation at most half the leader's against a jittered one. A server the user
# runs is never touched.
# usage: bench/sync_clock.sh [build folder] [seconds of play]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
seconds=${2:-20}
echo "=== the toy as the leader"
bash "$root/tests/e2e/clock_follow.sh" "$build/bin/zumbrel" "$root/data" \
    "$build/bin/jack_probe" figures "$seconds"
echo "=== jack_midi_clock as the leader"
ZUMBREL_LEADER_SECONDS=$seconds bash "$root/tests/e2e/clock_leader.sh" "$build/bin/zumbrel" \
    "$root/data" "$build/bin/jack_probe" figures
