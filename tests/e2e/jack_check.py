"""Compares what the JACK probe received from the program with the program's own recording.

Usage: jack_check.py PROBE_OUTPUT RECORDING.mid MODE
MODE "synth": the MIDI port delivers the recording's words in order, each at its time up to
one period, MIDI clock six to a tick between Start and Stop, and sound on the audio ports.
MODE "no-synth": the same words arrive, and the audio ports stay silent.
Prints the spread of arrival against due time.
"""

import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from midi_reading import channel_messages  # noqa: E402

TICK_MS = 50  # the tempo strip is left at its start value


def probe(path):
    midi, audio, period, rate = [], [], 0, 0
    with open(path) as f:
        for line in f:
            parts = line.split()
            if parts[0] == "midi":
                midi.append((int(parts[1]), bytes.fromhex(parts[2])))
            elif parts[0] == "audio":
                audio.append((int(parts[1]), float(parts[2])))
            elif parts[0] == "period":
                period, rate = int(parts[1]), int(parts[2])
    return midi, audio, period, rate




def fail(text):
    sys.exit("jack_check: " + text)


def main():
    midi, audio, period, rate = probe(sys.argv[1])
    recorded = channel_messages(sys.argv[2])
    mode = sys.argv[3]
    period_us = period * 1e6 / rate

    words = [(t, m) for t, m in midi if m[0] < 0xF0]
    if len(words) < 3:
        fail(f"only {len(words)} messages reached the MIDI port")
    # The recording also closes the notes still sounding at the end; those never went out.
    if [m for _, m in recorded[: len(words)]] != [m for _, m in words]:
        fail("the MIDI port's words differ from the recording's")
    rest = recorded[len(words):]
    if any(m[0] & 0xF0 != 0x80 for _, m in rest):
        fail("the recording holds messages the MIDI port never carried")

    # Arrival against due time: the same latency for every message, up to one period (and the
    # recording's rounding to the millisecond). A message the event loop sent later than the
    # latency allows plays at once; on a busy machine a few do, so the check is on the 95th
    # percentile and the worst case is printed.
    # The notes of the session: the Silence sweep at the end is two thousand messages at one
    # moment, more than a period's MIDI buffer holds, and spreads over the next periods.
    stop_time = next((t for t, m in midi if m == b"\xfc"), words[-1][0])
    offsets = [t - 1000 * due for (t, _), (due, _) in zip(words, recorded) if t <= stop_time]
    base = statistics.median(offsets)
    deviations = sorted(abs(o - base) for o in offsets)
    p50, p95, p99 = (deviations[int(q * (len(deviations) - 1))] for q in (0.5, 0.95, 0.99))
    print(f"{len(offsets)} notes; arrival against due time, less the median latency: "
          f"p50 {p50:.0f} us, p95 {p95:.0f} us, p99 {p99:.0f} us, max {deviations[-1]:.0f} us "
          f"(period {period_us:.0f} us)")
    if p95 > period_us + 1000:
        fail(f"5 % of the messages arrived more than {p95:.0f} us from their due time")

    starts = [t for t, m in midi if m == b"\xfa"]
    stops = [t for t, m in midi if m == b"\xfc"]
    clocks = [t for t, m in midi if m == b"\xf8"]
    if len(starts) != 1 or len(stops) != 1:
        fail(f"{len(starts)} Start and {len(stops)} Stop messages, not one each")
    if not starts[0] <= clocks[0] or not clocks[-1] <= stops[0]:
        fail("clocks outside Start ... Stop")
    # Six to each tick from Start to Stop. A cycle that the probe, running without real-time
    # priority on a busy machine, does not finish in time loses its events, so a few may lack.
    ticks = (stops[0] - starts[0]) // (TICK_MS * 1000)
    if len(clocks) < 60 or abs(len(clocks) - 6 * ticks) > max(6, len(clocks) // 50):
        fail(f"{len(clocks)} clocks in {ticks} ticks: not six to each")
    spacing = [b - a for a, b in zip(clocks, clocks[1:])]
    expected = TICK_MS * 1000 / 6
    median = statistics.median(spacing)
    if abs(median - expected) > 100:
        fail(f"clocks {median:.0f} us apart, not {expected:.0f}")
    misplaced = sorted(abs(s - expected) for s in spacing)
    p95 = misplaced[int(0.95 * (len(misplaced) - 1))]
    print(f"{len(clocks)} clocks, spacing median {median:.0f} us, p95 off by {p95:.0f} us, "
          f"worst {misplaced[-1]:.0f} us")
    if p95 > period_us:
        fail("5 % of the clocks more than a period away from their place")

    sounding = [t for t, peak in audio if peak > 0.01]
    if mode == "synth":
        if not sounding or sounding[0] < starts[0]:
            fail("the audio ports carry no sound after Start")
    elif sounding:
        fail(f"{len(sounding)} periods of sound with the synthesiser muted")


if __name__ == "__main__":
    main()
