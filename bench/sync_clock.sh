#!/usr/bin/env bash
# Phase error of a program that follows another's MIDI clock (--follow-clock), on a private
# JACK dummy server: the follower's note-ons against the leader's tick grid (every sixth clock
# from its Start), beside the leader's own note-ons against the same grid, from one run.
# Goal: p99 of the follower at most 1 ms. A server the user runs is never touched.
# usage: bench/sync_clock.sh [build folder] [seconds of play]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
seconds=${2:-20}
bash "$root/tests/e2e/clock_follow.sh" "$build/bin/zumbrel" "$root/data" \
    "$build/bin/jack_probe" figures "$seconds"
