"""Finds the onsets of short percussive notes in a raw recording (float32, mono, 48 kHz) and
says how they lie on a grid of ticks.

Usage: onset_grid.py FILE.raw TICK_MS [--from S] [--to S]

Prints one line of figures: the onsets, the longest gap between two of them, the dropouts
(runs of at least 1 ms of exact zeros inside the music), how far the onsets lie from the
grid of ticks fitted to them (p50, p99, max, in ms), and the steps in that distance (a
latency that changed while playing: its size in ms and when). An onset is a millisecond whose peak is
three times that of the five before it and above a tenth of the loudest, at least 20 ms after
the last one; its time is the attack's first sample above a third of the next 5 ms's peak.
"""

import argparse
import array
import sys

RATE = 48000
MS = RATE // 1000


def read(path, start_s, end_s):
    samples = array.array("f")
    with open(path, "rb") as f:
        data = f.read()
    samples.frombytes(data[: len(data) - len(data) % 4])
    begin = int(start_s * RATE)
    end = len(samples) if end_s is None else min(len(samples), int(end_s * RATE))
    return samples[begin:end]


def onsets_of(samples):
    chunks = len(samples) // MS
    envelope = [max(abs(v) for v in samples[c * MS:(c + 1) * MS]) for c in range(chunks)]
    loudest = max(envelope, default=0.0)
    found, last = [], None
    for c in range(5, chunks):
        previous = sum(envelope[c - 5:c]) / 5
        if envelope[c] > 3 * previous and envelope[c] > 0.1 * loudest and (
                last is None or c - last >= 20):
            peak = max(abs(v) for v in samples[c * MS:(c + 5) * MS])
            level = max(0.3 * peak, 2 * previous)
            i = (c - 1) * MS
            while abs(samples[i]) < level:
                i += 1
            found.append(i)
            last = c
    return found, loudest


def dropouts(samples):
    values = list(samples)
    first = next((i for i, v in enumerate(values) if v != 0.0), len(values))
    last = len(values) - next((i for i, v in enumerate(reversed(values)) if v != 0.0), 0)
    count, run = 0, 0
    for v in values[first:last]:
        run = run + 1 if v == 0.0 else 0
        if run == MS:
            count += 1
    return count


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(p * len(ordered)))] if ordered else 0.0


def grid_residuals(onsets, tick_frames):
    """Signed ms from the best line through (tick, onset), each tick counted from the one
    before so that a latency that moves by less than half a tick keeps its ticks."""
    ticks, frames = [0.0], [0.0]
    for a, b in zip(onsets, onsets[1:]):
        ticks.append(ticks[-1] + round((b - a) / tick_frames))
        frames.append(b - onsets[0] - ticks[-1] * tick_frames)
    n = len(ticks)
    sx, sy = sum(ticks), sum(frames)
    sxx = sum(x * x for x in ticks)
    sxy = sum(x * y for x, y in zip(ticks, frames))
    d = n * sxx - sx * sx
    slope = (n * sxy - sx * sy) / d if d else 0.0
    intercept = (sy - slope * sx) / n
    return [1000.0 * (y - intercept - slope * x) / RATE for x, y in zip(ticks, frames)]


def steps_of(residuals, onsets, window=10):
    """Where the median of the residuals moves by more than 1.5 ms from the ten onsets before
    to the ten after: a latency that changed while playing. (ms, seconds into the recording)"""
    found, i = [], window
    while i + window <= len(residuals):
        before = percentile(residuals[i - window:i], 0.5)
        after = percentile(residuals[i:i + window], 0.5)
        if abs(after - before) > 1.5:
            found.append((after - before, onsets[i] / RATE))
            i += window
        i += 1
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("path")
    parser.add_argument("tick_ms", type=float)
    parser.add_argument("--from", dest="start", type=float, default=0.0)
    parser.add_argument("--to", dest="end", type=float)
    arguments = parser.parse_args()
    samples = read(arguments.path, arguments.start, arguments.end)
    if len(samples) < RATE // 2:
        sys.exit(f"{arguments.path}: only {len(samples) / RATE:.2f} s recorded")
    onsets, loudest = onsets_of(samples)
    gaps = [(b - a) / MS for a, b in zip(onsets, onsets[1:])]
    # The stretch before the first onset and after the last counts as a gap too.
    edges = [onsets[0] / MS, (len(samples) - onsets[-1]) / MS] if onsets else [len(samples) / MS]
    residuals = grid_residuals(onsets, RATE * arguments.tick_ms / 1000) if len(onsets) > 2 else []
    deviation = [abs(r) for r in residuals]
    steps = steps_of(residuals, onsets)
    print(f"seconds {len(samples) / RATE:.2f} peak {loudest:.3f} onsets {len(onsets)} "
          f"longest_gap_ms {max(gaps + edges):.0f} dropouts {dropouts(samples)} "
          f"grid_ms p50 {percentile(deviation, 0.5):.2f} p99 {percentile(deviation, 0.99):.2f} "
          f"max {percentile(deviation, 1.0):.2f} steps {len(steps)}"
          + "".join(f" {size:+.1f}@{at:.1f}s" for size, at in steps))


if __name__ == "__main__":
    main()
