"""Compares a follower's notes with its leader's MIDI clock, both heard by JACK probes.

Usage: clock_follow_check.py LEADER_PROBE FOLLOWER_PROBE CUT_STEADY_US CUT_TOOK_US [figures]
LEADER_PROBE holds the leader's midi_out (clock, Start, Stop and its own notes),
FOLLOWER_PROBE the follower's (its notes and, with --clock, its own Start and Stop).
The leader's grid is fitted to its clocks (robustly, as a busy leader sends some clocks late).
Checks: the follower started and stopped with each of the leader's runs; its note-ons fall on
the leader's tick grid (every sixth clock from the run's Start) within 1 ms for 99 in 100
(its own clocks, for 9 in 10);
after the clocks were cut (at a moment from CUT_STEADY_US, steady clock, to CUT_TOOK_US
microseconds later: the time the disconnection took) it stopped within 0.6 s of the latest
moment they can have been cut, and a cut whose moment is known too loosely to judge that fails; the follower's own clock (--clock), spread over its ticks, falls on the leader's clocks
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


def own_runs(midi):
    """A follower's runs by its own Start and Stop (--clock): (start, stop or None)."""
    result, start = [], None
    for time, message in midi:
        if message == b"\xfa":
            start = time
        elif message == b"\xfc" and start is not None:
            result.append((start, time))
            start = None
    if start is not None:
        result.append((start, None))
    return result


def within(times, runs):
    return [t for t in times if any(s <= t and (e is None or t <= e) for s, e in runs)]


def note_ons(midi):
    return [t for t, m in midi if len(m) == 3 and m[0] & 0xF0 == 0x90 and m[2] > 0]


def local_grid(clocks, near):
    """The leader's clock grid around clock index `near`, as (time of clock 0, period): a
    robust fit of the clocks about it, so that a clock the leader sent late (it was held up,
    and such clocks go out together) does not move the grid."""
    lo, hi = max(0, near - 24), min(len(clocks), near + 24)
    steps = [(clocks[j + 6] - clocks[j]) / 6 for j in range(lo, hi - 6)]
    period = statistics.median(steps) if steps else (clocks[-1] - clocks[0]) / (len(clocks) - 1)
    offset = statistics.median(clocks[j] - j * period for j in range(lo, hi))
    return offset, period


def phase_errors(times, leader_runs, gaps, every=CLOCKS_PER_TICK):
    """Each time's distance in ms from the nearest tick (every sixth clock from the run's
    Start; every clock with `every` 1) of the leader's grid in the run it fell in. A time
    where the leader itself kept off its grid (a clock within 24 of it more than a
    millisecond off: the machine held the leader up, or its grid started over after a late
    tick) is left out, as is one where a probe missed cycles."""
    errors = []
    for start, stop, clocks in leader_runs:
        if len(clocks) < 12:
            continue
        for time in times:
            if time < clocks[0] or time > (stop if stop is not None else clocks[-1] + 100000):
                continue
            near = bisect.bisect_left(clocks, time)
            offset, period = local_grid(clocks, near)
            if any(abs(clocks[j] - offset - j * period) > 1000
                   for j in range(max(0, near - 24), min(len(clocks), near + 24))):
                continue
            nearest = offset + round((time - offset) / period / every) * every * period
            if probe_missed(gaps, min(nearest, time) - 1, max(nearest, time) + 1):
                continue
            errors.append(abs(time - nearest) / 1000)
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
    cut_took_us = int(sys.argv[4])
    figures = len(sys.argv) > 5 and sys.argv[5] == "figures"
    leader_runs = runs(leader_midi)
    # The follower's runs begun by the leader's Start count their ticks from it; a run begun by
    # Continue (sent by the follower's probe) goes on from where the follower stopped, which
    # the leader's clocks have passed meanwhile: its ticks fall on clocks, not every sixth.
    started = [r for r in own_runs(follower_midi)
               if any(0 <= r[0] - start < 300000 for start, _, _ in leader_runs)]
    continued = [r for r in own_runs(follower_midi) if r not in started]
    follower_notes = note_ons(follower_midi)
    follower_errors = phase_errors(within(follower_notes, started), leader_runs,
                                   leader_gaps + follower_gaps)
    continued_errors = phase_errors(within(follower_notes, continued), leader_runs,
                                    leader_gaps + follower_gaps, every=1)
    leader_errors = phase_errors(note_ons(leader_midi), leader_runs, leader_gaps)
    # The follower's own clock (--clock) is spread over its ticks: it shows every tick's place.
    clock_errors = phase_errors(clocks_in_runs(follower_midi), leader_runs,
                                leader_gaps + follower_gaps, every=1)
    if len(follower_errors) < 10 or not leader_errors or len(clock_errors) < 100:
        fail(f"{len(follower_errors)} follower notes, {len(leader_errors)} leader notes and "
             f"{len(clock_errors)} follower clocks on the grid")
    print(f"follower's notes against the leader's ticks:  {describe(follower_errors)}")
    print(f"leader's notes against its own ticks:         {describe(leader_errors)}")
    if continued_errors:
        print(f"follower's notes after Continue, on clocks:   {describe(continued_errors)}")
    print(f"follower's clocks against the leader's clocks: "
          f"{describe(clock_errors).replace('notes', 'clocks')}")
    leader_clocks = [t for _, _, clocks in leader_runs for t in clocks]
    steady = phase_errors(leader_clocks, leader_runs, leader_gaps, 1)
    print(f"leader's clocks where it kept its grid:        {len(steady)} of {len(leader_clocks)}")
    if figures:
        return
    if percentile(follower_errors, 0.99) > 1.0:
        fail("the follower's notes are off the leader's clock grid")
    # Its clocks go out as its ticks run: one that a busy machine held up goes out late, so
    # only most of them are judged (a tick placed wrong moves all six).
    if percentile(clock_errors, 0.9) > 1.0:
        fail("the follower's ticks are off the leader's clock grid")
    # Stopped by the probe's Stop while the leader played, then on again by its Continue.
    if len(continued) != 1:
        fail(f"{len(continued)} runs of the follower after a Continue, not one")
    if len(within(clocks_in_runs(follower_midi), continued)) < 20:
        fail("the follower did not play on after Continue")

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
    # At the earliest and at the latest moment the disconnection can have taken effect.
    longest = (after_cut[0] - cut_us) / 1000
    shortest = longest - cut_took_us / 1000
    print(f"stopped {shortest:.0f} to {longest:.0f} ms after the clocks were cut")
    if cut_took_us > 400000:
        fail(f"the disconnection took {cut_took_us / 1000:.0f} ms: too long to judge the stop")
    if shortest > 600:
        fail(f"the follower stopped {shortest:.0f} ms or more after the clocks were cut, "
             "not within 600")
    late_notes = [t for t in note_ons(follower_midi) if t > after_cut[0]]
    if late_notes:
        fail(f"{len(late_notes)} notes after the follower stopped")


if __name__ == "__main__":
    main()
