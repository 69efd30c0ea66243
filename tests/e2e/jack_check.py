"""Compares what the JACK probe received from the program with the program's own recording.

Usage: jack_check.py PROBE_OUTPUT RECORDING.mid MODE [--ticks-per-beat N] [--channels A,B,C]
                     [--journal JOURNAL]
MODE "synth": the MIDI port delivers the recording's words in order, each at its time up to
one period, MIDI clock 24 to a beat of N ticks (4 when not given) between Start and Stop, and
sound on the audio ports; the voices' notes and program changes on the channels given (1 to
16, 2,3,4 when not given). With the session's journal, the clocks are counted against the
ticks that ran between the Start and Stop clicks (the window's timer gives up a tick that a
busy machine held up for longer than its interval), else against the time between them.
MODE "no-synth": the same words arrive, and the audio ports stay silent.
Prints the spread of arrival against due time.

Times on the wire are judged on the server's frames, as the other clients of the server read
them and as the program places them: the server's estimate of the frames' times swings for
seconds after it ran late, and the program keeps to the frames instead. Each message's arrival
against its due time is judged beside those due within a second of it and not parted from it
by a late cycle of the server (where the frames went on later on the wall clock, and the
program's line through them moved with it), the clocks' spacing on the frames.
"""

import argparse
import bisect
import json
import math
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from midi_reading import channel_messages  # noqa: E402

TICK_MS = 50  # the tempo strip is left at its start value


def probe(path):
    midi, audio, gaps, period, rate = [], [], [], 0, 0
    with open(path) as f:
        for line in f:
            parts = line.split()
            if parts[0] == "midi":
                midi.append((int(parts[1]), bytes.fromhex(parts[2])))
            elif parts[0] == "audio":
                audio.append((int(parts[1]), float(parts[2])))
            elif parts[0] == "gap":
                gaps.append((int(parts[1]), int(parts[2])))
            elif parts[0] == "period":
                period, rate = int(parts[1]), int(parts[2])
    return midi, audio, gaps, period, rate


def frame_times(path, rate):
    """The MIDI events' frames in the probe's order, as microseconds on one counting (JACK's
    frame counter wraps at 2^32)."""
    times, previous, turns = [], None, 0
    with open(path) as f:
        for line in f:
            parts = line.split()
            if parts[0] == "midi":
                frame = int(parts[3])
                if previous is not None and frame < previous - 2**31:
                    turns += 1
                previous = frame
                times.append((frame + turns * 2**32) * 1e6 / rate)
    return times


def stall_frames(path, rate, period):
    """The first frames of the cycles the server ran late (its wake-up more than one and a half
    periods after the one before), on the counting of frame_times: the server's frames go on
    from where they were, later on the wall clock, and the program's line through them moves
    with the wall clock there."""
    cycles, previous, turns = [], None, 0
    with open(path) as f:
        for line in f:
            parts = line.split()
            if parts[0] == "cycle" and len(parts) >= 5:
                frame = int(parts[1])
                if previous is not None and frame < previous - 2**31:
                    turns += 1
                previous = frame
                cycles.append(((frame + turns * 2**32) * 1e6 / rate, int(parts[2])))
    period_us = period * 1e6 / rate
    return [frame for (_, a_woke), (frame, b_woke) in zip(cycles, cycles[1:])
            if b_woke - a_woke > 1.5 * period_us]


def local_deviations(offsets, dues, arrivals, stalls, settle_us, window_ms):
    """Each offset less the median of those due within window_ms of it that arrived between
    the same two late cycles of the server. What arrived within settle_us after a late cycle
    is left out: the program's line may go over to the frames' new times only then."""
    def stretch(arrival):
        return bisect.bisect_right(stalls, arrival)

    def settling(arrival):
        s = stretch(arrival)
        return s > 0 and arrival - stalls[s - 1] < settle_us

    judged = [i for i in range(len(offsets)) if not settling(arrivals[i])]
    result = []
    for i in judged:
        near = [offsets[j] for j in judged if abs(dues[j] - dues[i]) <= window_ms
                and stretch(arrivals[j]) == stretch(arrivals[i])]
        result.append(abs(offsets[i] - statistics.median(near)))
    return sorted(result)


def server_stalls(path, period_us):
    """The stretches in which the server ran no cycle on time: from the wake-up before a late
    cycle to the late one's, in the cycles' own times (those of the MIDI events)."""
    cycles = []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if parts[0] == "cycle" and len(parts) >= 5:
                cycles.append((int(parts[2]), int(parts[3])))
    return [(a_start, b_start) for (a_woke, a_start), (b_woke, b_start) in zip(cycles, cycles[1:])
            if b_woke - a_woke > 1.5 * period_us]


def ticks_while_running(path):
    """Ticks run between the first two clicks on Start/Stop, from the session's journal."""
    clicks = []
    with open(path) as f:
        for line in f:
            entry = json.loads(line)
            if entry.get("kind") == "click" and entry.get("control") == "Command1":
                clicks.append(entry["tick"])
    if len(clicks) < 2:
        fail(f"the journal holds {len(clicks)} clicks on Start/Stop, not two")
    return clicks[1] - clicks[0]


def fail(text):
    sys.exit("jack_check: " + text)


def probe_missed(gaps, after, before):
    """Whether the probe skipped a cycle between two times (None: open-ended)."""
    return any((after is None or end > after) and (before is None or start < before)
               for start, end in gaps)


def align(words, recorded, gaps):
    """Pairs each word the MIDI port carried with its place in the recording: (arrival, due).

    Words must arrive in the recording's order. A run of recorded words that never arrived is
    excused only where the probe itself skipped cycles between the arrivals around it: the
    probe runs without real-time priority, and the server drops a cycle's events for a
    client that was not ready. At the end, the recording also closes the notes still
    sounding; those never went out. Returns the pairs and the number of words excused."""
    pairs, excused, r, previous = [], 0, 0, None
    for arrival, word in words:
        start = r
        while r < len(recorded) and recorded[r][1] != word:
            r += 1
        if r == len(recorded):
            fail("the MIDI port's words differ from the recording's")
        if r > start:
            if not probe_missed(gaps, previous, arrival):
                fail(f"{r - start} words of the recording never reached the MIDI port")
            excused += r - start
        pairs.append((arrival, recorded[r][0]))
        previous = arrival
        r += 1
    rest = recorded[r:]
    if any(m[0] & 0xF0 != 0x80 for _, m in rest):
        if not probe_missed(gaps, previous, None):
            fail("the recording holds messages the MIDI port never carried")
        excused += len(rest)
    return pairs, excused


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("probe_output")
    parser.add_argument("recording")
    parser.add_argument("mode", choices=("synth", "no-synth"))
    parser.add_argument("--ticks-per-beat", type=int, default=4)
    parser.add_argument("--channels", default="2,3,4")
    parser.add_argument("--journal")
    arguments = parser.parse_args()
    midi, audio, gaps, period, rate = probe(arguments.probe_output)
    recorded = channel_messages(arguments.recording)
    mode = arguments.mode
    period_us = period * 1e6 / rate
    clocks_per_tick = 24 / arguments.ticks_per_beat

    # Each event's time on the frames, in place of the estimate's.
    on_frames = frame_times(arguments.probe_output, rate)
    if len(on_frames) != len(midi):
        fail("the probe's MIDI lines carry no frames")
    words = [(t, m) for t, m in midi if m[0] < 0xF0]
    word_frames = [f for (_, m), f in zip(midi, on_frames) if m[0] < 0xF0]
    if len(words) < 3:
        fail(f"only {len(words)} messages reached the MIDI port")
    # The voices' own messages, up to Stop (the closing Silence sweep comes after it), are on
    # their channels alone (a channel on the wire counts from 0).
    voice_channels = {int(c) - 1 for c in arguments.channels.split(",")}
    stop_time = next((t for t, m in midi if m == b"\xfc"), words[-1][0])
    voice_words = [m for t, m in words if t <= stop_time]
    if not voice_words or not {m[0] & 0x0F for m in voice_words} <= voice_channels:
        fail(f"the voices played on the wire channels {sorted({m[0] & 0x0F for m in voice_words})}"
             f", not on {sorted(voice_channels)}")
    pairs, excused = align(words, recorded, gaps)
    if excused:
        print(f"{excused} words lost in the {len(gaps)} cycles the probe missed")

    # Arrival against due time: the same latency for every message, up to one period (and the
    # recording's rounding to the millisecond), beside the messages due within a second and
    # not parted from it by a late cycle of the server. A message the event loop sent later
    # than the latency allows plays at once; on a busy machine a few do, so the check is on
    # the 95th percentile and the worst case is printed.
    # The notes of the session: the Silence sweep at the end is two thousand messages at one
    # moment, more than a period's MIDI buffer holds, and spreads over the next periods. There
    # is one pair to each word, in the words' order.
    kept = [(f, due) for (t, due), f in zip(pairs, word_frames) if t <= stop_time]
    offsets = [f - 1000 * due for f, due in kept]
    stalls = stall_frames(arguments.probe_output, rate, period)
    deviations = local_deviations(offsets, [due for _, due in kept], [f for f, _ in kept],
                                  stalls, 4 * period_us, 1000)
    if not deviations:
        fail("no message to judge away from the server's late cycles")
    p50, p95, p99 = (deviations[int(q * (len(deviations) - 1))] for q in (0.5, 0.95, 0.99))
    print(f"{len(offsets)} notes; arrival on the frames against due time, less the latency of "
          f"those due within a second ({len(stalls)} late cycles of the server): "
          f"p50 {p50:.0f} us, p95 {p95:.0f} us, p99 {p99:.0f} us, max {deviations[-1]:.0f} us "
          f"(period {period_us:.0f} us)")
    if p95 > period_us + 1000:
        fail(f"5 % of the messages arrived more than {p95:.0f} us from their due time")

    starts = [t for t, m in midi if m == b"\xfa"]
    stops = [t for t, m in midi if m == b"\xfc"]
    clocks = [t for t, m in midi if m == b"\xf8"]
    clock_frames = [f for (_, m), f in zip(midi, on_frames) if m == b"\xf8"]
    if len(starts) != 1 or len(stops) != 1:
        fail(f"{len(starts)} Start and {len(stops)} Stop messages, not one each")
    if not starts[0] <= clocks[0] or not clocks[-1] <= stops[0]:
        fail("clocks outside Start ... Stop")
    spacing = [b - a for a, b in zip(clock_frames, clock_frames[1:])]
    expected = TICK_MS * 1000 / clocks_per_tick
    if arguments.journal:
        # 24 / N to each tick run, exactly, but for those a cycle the probe missed lost (it runs
        # without real-time priority) or the server's stall swallowed: clocks far overdue when
        # the server runs again are not sent in a burst.
        ticks = ticks_while_running(arguments.journal)
        owed = math.ceil(24 * ticks / arguments.ticks_per_beat - 1e-9)
        lost = [(a, b) for a, b in gaps + server_stalls(arguments.probe_output, period_us)
                if b > starts[0] and a < stops[0]]
        excused = sum(math.ceil((b - a) / expected) + 1 for a, b in lost)
        print(f"{len(clocks)} clocks for {ticks} ticks run ({owed} owed; up to {excused} excused "
              f"in {len(lost)} stalls of the server or the probe)")
        if ticks < 20 or len(clocks) > owed or owed - len(clocks) > excused:
            fail(f"{len(clocks)} clocks in {ticks} ticks: not {clocks_per_tick:.2f} to each")
    else:
        # 24 / N to each tick from Start to Stop. A cycle that the probe, running without
        # real-time priority on a busy machine, does not finish in time loses its events, so a
        # few may lack.
        ticks = (stops[0] - starts[0]) // (TICK_MS * 1000)
        if (len(clocks) < 60 or
                abs(len(clocks) - clocks_per_tick * ticks) > max(6, len(clocks) // 50)):
            fail(f"{len(clocks)} clocks in {ticks} ticks: not {clocks_per_tick:.2f} to each")
    # The median gap within 1.2 % of its place (100 us at four ticks to the beat).
    median = statistics.median(spacing)
    if abs(median - expected) > expected * 0.012:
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
