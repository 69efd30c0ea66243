"""Phase figures of the program's note-ons as the JACK probe received them (bench/sync.sh).

Usage: sync_phase.py link PROBE_OUTPUT PEER_OUTPUT LATENCY_US
         against the tick grid of a Link peer's session (4 ticks a beat)
       sync_phase.py own PROBE_OUTPUT INTERVAL_MS
         against the free-running program's own nominal ticks: the first MIDI clock after
         Start, then one tick every INTERVAL_MS
Prints the note-ons' distance from the grid: p50, p99 and max in ms.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from link_check import (START, TICKS_PER_BEAT, TIMING_CLOCK, Peer, ProbeRecord,  # noqa: E402
                        grid_errors_ms, note_ons, percentile)


def report(label, errors, late):
    """The figures, and how often the JACK server itself ran a cycle late: after each such
    cycle its estimate of its cycles' times swings for seconds, which every client shares."""
    if not errors:
        print(f"{label}: no note-ons")
        return
    print(f"{label}: {len(errors)} note-ons, phase error p50 {percentile(errors, 0.5):.3f} ms, "
          f"p99 {percentile(errors, 0.99):.3f} ms, max {max(errors):.3f} ms "
          f"({len(late)} late cycles of the server)")


def own_errors(midi, interval_ms):
    start = next(t for t, m in midi if m == START)
    first = next(t for t, m in midi if m == TIMING_CLOCK and t > start)
    interval_us = interval_ms * 1000
    errors = []
    for t in note_ons(midi):
        ticks = (t - first) / interval_us
        errors.append(abs(ticks - round(ticks)) * interval_ms)
    return errors


def main():
    if sys.argv[1] == "link":
        record = ProbeRecord(sys.argv[2])
        heard = [t + int(sys.argv[4]) for t in note_ons(record.events())]
        report("Link peer's tick grid", grid_errors_ms(heard, Peer(sys.argv[3]), TICKS_PER_BEAT),
               record.late_frames)
    elif sys.argv[1] == "own":
        record = ProbeRecord(sys.argv[2])
        report("own nominal ticks (free-running)", own_errors(record.events(), float(sys.argv[3])),
               record.late_frames)
    else:
        sys.exit(f"sync_phase: unknown section {sys.argv[1]}")


if __name__ == "__main__":
    main()
