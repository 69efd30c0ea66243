"""Checks that MIDI clock keeps its spacing on the probe's MIDI port from a given moment on.

Usage: jack_clock_check.py PROBE_OUTPUT SECONDS_AFTER_START
Takes the clocks from SECONDS_AFTER_START after Start up to Stop (the JACK buffer size has
changed by then) and fails when more than one in twenty is off its place by more than a
millisecond. Clocks next to a cycle the probe itself missed are left out.
"""

import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from jack_check import TICK_MS, fail, probe, probe_missed  # noqa: E402


def main():
    midi, _, gaps, period, rate = probe(sys.argv[1])
    after_us = float(sys.argv[2]) * 1e6
    starts = [t for t, m in midi if m == b"\xfa"]
    stops = [t for t, m in midi if m == b"\xfc"]
    if len(starts) != 1 or len(stops) != 1:
        fail(f"{len(starts)} Start and {len(stops)} Stop messages, not one each")
    clocks = [t for t, m in midi if m == b"\xf8" and starts[0] + after_us <= t <= stops[0]]
    if len(clocks) < 60:
        fail(f"only {len(clocks)} clocks after the buffer size changed")
    expected = TICK_MS * 1000 / 6
    spacing = [b - a for a, b in zip(clocks, clocks[1:]) if not probe_missed(gaps, a, b)]
    off = [s for s in spacing if abs(s - expected) > 1000]
    print(f"period {period} frames: {len(spacing)} clock gaps, median "
          f"{statistics.median(spacing):.0f} us, {len(off)} off by more than 1 ms "
          f"(worst {max(abs(s - expected) for s in spacing):.0f} us)")
    if len(off) > len(spacing) // 20:
        fail(f"{len(off)} of {len(spacing)} clock gaps irregular after the buffer size changed")


if __name__ == "__main__":
    main()
