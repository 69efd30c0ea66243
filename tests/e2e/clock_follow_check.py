"""Compares a follower's notes with its leader's MIDI clock, both heard by JACK probes.

Usage: clock_follow_check.py LEADER_PROBE FOLLOWER_PROBE CUT_STEADY_US [figures]
LEADER_PROBE holds the leader's midi_out (clock, Start, Stop and its own notes),
FOLLOWER_PROBE the follower's (its notes and, with --clock, its own Start and Stop).
Checks: the follower started and stopped with each of the leader's runs; its note-ons fall on
the leader's tick grid (every sixth clock from the run's Start) within 1 ms for 99 in 100;
after the clocks were cut at CUT_STEADY_US (steady clock, microseconds) it stopped within
0.6 s; the follower's own clock (--clock), spread over its ticks, falls on the leader's clocks
as well. Prints the phase errors: the follower's note-ons against the leader's tick grid,
beside the leader's own note-ons against it; with "figures", judges nothing.
"""

import bisect
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from jack_check import fail, probe, probe_missed  # noqa: E402

CLOCKS_PER_TICK = 6


def steady_offset(path):
    """JACK's clock minus the steady clock, from the probe's "clock" line, in microseconds."""
    with open(path) as f:
        for line in f:
            parts = line.split()
            if parts[0] == "clock":
                return int(parts[2]) - int(parts[1])
    fail(f"no clock line in {path}")


def runs(midi):
    """The leader's runs: (Start time, Stop time or None, the clocks' times)."""
    result, start, clocks = [], None, []
    for time, message in midi:
        if message == b"\xfa":
            start, clocks = time, []
        elif message == b"\xf8" and start is not None:
            clocks.append(time)
        elif message == b"\xfc" and start is not None:
            result.append((start, time, clocks))
            start = None
    if start is not None:
        result.append((start, None, clocks))
    return result


def clocks_in_runs(midi):
    """The clocks of a probe's runs, each Start to its Stop."""
    result, running = [], False
    for time, message in midi:
        if message == b"\xfa":
            running = True
        elif message == b"\xfc":
            running = False
        elif message == b"\xf8" and running:
            result.append(time)
    return result


def note_ons(midi):
    return [t for t, m in midi if len(m) == 3 and m[0] & 0xF0 == 0x90 and m[2] > 0]


def phase_errors(notes, leader_runs, gaps, every=CLOCKS_PER_TICK):
    """Each note's distance in ms from the nearest tick (or clock, with `every` 1) of the run
    it fell in."""
    errors = []
    for start, stop, clocks in leader_runs:
        ticks = clocks[::every]
        if len(ticks) < 2:
            continue
        for note in notes:
            if note < ticks[0] or (stop is not None and note > stop) or note > ticks[-1] + 100000:
                continue
            i = bisect.bisect_left(ticks, note)
            near = [ticks[j] for j in (i - 1, i) if 0 <= j < len(ticks)]
            nearest = min(near, key=lambda t: abs(t - note))
            if probe_missed(gaps, min(nearest, note) - 1, max(nearest, note) + 1):
                continue
            errors.append(abs(note - nearest) / 1000)
    return errors


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def describe(errors):
    return (f"p50 {statistics.median(errors):.3f} ms, p99 {percentile(errors, 0.99):.3f} ms, "
            f"max {max(errors):.3f} ms over {len(errors)} notes")


def main():
    leader_midi, _, leader_gaps, _, _ = probe(sys.argv[1])
    follower_midi, _, follower_gaps, _, _ = probe(sys.argv[2])
    cut_us = int(sys.argv[3]) + steady_offset(sys.argv[2])
    figures = len(sys.argv) > 4 and sys.argv[4] == "figures"
    leader_runs = runs(leader_midi)
    follower_errors = phase_errors(note_ons(follower_midi), leader_runs,
                                   leader_gaps + follower_gaps)
    leader_errors = phase_errors(note_ons(leader_midi), leader_runs, leader_gaps)
    # The follower's own clock (--clock) is spread over its ticks: it shows every tick's place.
    clock_errors = phase_errors(clocks_in_runs(follower_midi), leader_runs,
                                leader_gaps + follower_gaps, every=1)
    if not follower_errors or not leader_errors or len(clock_errors) < 100:
        fail(f"{len(follower_errors)} follower notes, {len(leader_errors)} leader notes and "
             f"{len(clock_errors)} follower clocks on the grid")
    print(f"follower's notes against the leader's ticks:  {describe(follower_errors)}")
    print(f"leader's notes against its own ticks:         {describe(leader_errors)}")
    print(f"follower's clocks against the leader's clocks: "
          f"{describe(clock_errors).replace('notes', 'clocks')}")
    if figures:
        return
    if percentile(follower_errors, 0.99) > 1.0:
        fail("the follower's notes are off the leader's clock grid")
    if percentile(clock_errors, 0.99) > 1.0:
        fail("the follower's ticks are off the leader's clock grid")

    starts = [t for t, m in follower_midi if m == b"\xfa"]
    stops = [t for t, m in follower_midi if m == b"\xfc"]
    leader_starts = [start for start, _, _ in leader_runs if start < cut_us]
    leader_stops = [stop for _, stop, _ in leader_runs if stop is not None and stop < cut_us]
    # Every leader's Start and Stop while connected, followed within a tick or two.
    for start in leader_starts:
        if not any(0 <= s - start < 300000 for s in starts):
            fail(f"the follower did not start after the leader's Start at {start}")
    for stop in leader_stops:
        if not any(-100000 <= s - stop < 300000 for s in stops):
            fail(f"the follower did not stop after the leader's Stop at {stop}")
    # The cut: the last Stop, within 0.6 s, and no note after it.
    after_cut = [s for s in stops if s > cut_us]
    if not after_cut:
        fail("the follower did not stop after the clocks were cut")
    took = (after_cut[0] - cut_us) / 1000
    print(f"stopped {took:.0f} ms after the clocks were cut")
    if took > 600:
        fail(f"the follower stopped {took:.0f} ms after the clocks were cut, not within 600")
    late_notes = [t for t in note_ons(follower_midi) if t > after_cut[0]]
    if late_notes:
        fail(f"{len(late_notes)} notes after the follower stopped")


if __name__ == "__main__":
    main()
