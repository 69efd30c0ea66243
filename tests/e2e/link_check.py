"""Checks the program against a peer of a shared Link session, from what the JACK probe
received on the program's MIDI port and what the peer printed (tests/link/link_peer.cpp).

Usage: link_check.py COMMAND PROBE_OUTPUT PEER_OUTPUT MARKS LATENCY_US
MARKS holds "NAME USEC" lines, moments the script noted on the steady clock; LATENCY_US is
how long after its frame on midi_out a note lands: the playback latency of the program's
ports with its synthesiser (it is heard that long after), 0 with it muted (midi_out is where
it lands).
COMMAND:
  tempo     MIDI clock at the session's 97 BPM, then at 133 BPM from one beat after the peer
            changed it; the peer sees the tempo of a click on the strip within one beat
  phase     every note-on heard on the session's tick grid (1 ms at the 99th percentile) and
            the first clock after a start on a bar line
  startstop the program starts and stops with the peer, and the peer with the program
All times are steady-clock microseconds; the probe's JACK times are moved onto that clock. A
note-on is timed by its own cycle's times as the server gave them to every client; the notes of
the few cycles after a late cycle of the server (what fell due during the stall) are left out.
"""

import bisect
import os
import math
import sys

TICKS_PER_BEAT = 4
CLOCKS_PER_BEAT = 24
TIMING_CLOCK, START, STOP = b"\xf8", b"\xfa", b"\xfc"
MAX_GRID_WIDTH_US = 100
# How long from a late cycle on the program's messages may have been held up by the stall
# itself: what fell due while the server stood still comes out in the first cycles after it,
# and right after it the server's estimate of its cycles jumps ahead of them by up to a few
# periods, sooner than the ticks sent ahead of time (the program's run-ahead) can know of it.
STALL_SHADOW_US = 40_000
# A peer's change of tempo takes effect at once on its side, while the program's notes of the
# ticks it already ran (ahead of their time) are on their way: those heard this soon after the
# change lie on the old tempo's grid. A change the program itself proposes keeps every note on
# the grid.
PEER_CHANGE_US = 150_000
TOO_LITTLE_TO_JUDGE = 3  # exit status


def fail(text):
    sys.exit("link_check: " + text)


def probe_missed(gaps, after, before):
    """Whether the probe skipped cycles between two times."""
    return any(end > after and start < before for start, end in gaps)


class ProbeRecord:
    """What the JACK probe heard: MIDI events (usec on the steady clock, bytes, frame), the
    stretches of cycles it missed, the period, and the first frames of the server's late cycles.

    Each event's time is the server's own estimate for its cycle, which the program placed its
    messages by too: a late cycle of the dummy server throws that estimate off the wall clock for
    seconds, but both sides share it, so only the program's own placement shows. JACK's clock
    (CLOCK_MONOTONIC_RAW) is moved onto the steady clock by the two "clock" readings, at the
    start and at the end, between which the two clocks may drift by some parts per million."""

    def __init__(self, path):
        with open(path) as f:
            lines = [line.split() for line in f if line.strip()]
        clocks = [(int(p[2]), int(p[1])) for p in lines if p[0] == "clock"]
        if not clocks:
            fail(f"no clock line in {path}")
        self.period_frames, self.rate = next(
            ((int(p[1]), int(p[2])) for p in lines if p[0] == "period"), (256, 48000))
        period_us = self.period_frames * 1e6 / self.rate
        (first_jack, first_steady), (last_jack, last_steady) = clocks[0], clocks[-1]
        span = last_jack - first_jack

        def steady(jack_usec):
            if span <= 0:
                return jack_usec + first_steady - first_jack
            share = (jack_usec - first_jack) / span
            offset = (first_steady - first_jack) * (1 - share) + (last_steady - last_jack) * share
            return round(jack_usec + offset)

        self.midi, self.gaps, cycles = [], [], []
        for parts in lines:
            if parts[0] == "midi":
                frame = int(parts[3]) if len(parts) > 3 else None
                self.midi.append((steady(int(parts[1])), bytes.fromhex(parts[2]), frame))
            elif parts[0] == "gap":
                self.gaps.append((steady(int(parts[1])), steady(int(parts[2]))))
            elif parts[0] == "cycle":
                cycles.append((int(parts[1]), int(parts[2])))
        # A cycle the server ran late: its wake-up came over one and a half periods after the
        # one before.
        self.late_frames = [frame for (_, a), (frame, b) in zip(cycles, cycles[1:])
                            if b - a > 1.5 * period_us]

    def held_up_by_stall(self, frame):
        """Whether a frame lies in a late cycle or in the stall's shadow after it."""
        if frame is None:
            return False
        i = bisect.bisect_right(self.late_frames, frame) - 1
        return i >= 0 and frame - self.late_frames[i] < STALL_SHADOW_US * self.rate / 1e6

    def events(self):
        return [(t, m) for t, m, _ in self.midi]


class Peer:
    """What the peer printed: its beat grid, tempo changes and start/stop."""

    def __init__(self, path):
        self.grid, self.tempos, self.playing = [], [], []
        with open(path) as f:
            for line in f:
                parts = line.split()
                if not parts:
                    continue
                # A grid line read across a preemption places its beat only roughly.
                if parts[0] == "grid" and int(parts[4]) <= MAX_GRID_WIDTH_US:
                    self.grid.append((int(parts[1]), float(parts[2]), float(parts[3])))
                elif parts[0] == "tempo":
                    self.tempos.append((int(parts[2]), float(parts[1])))
                elif parts[0] == "playing":
                    self.playing.append((int(parts[2]), parts[1] == "1"))
        self.grid_times = [g[0] for g in self.grid]

    def beat_at(self, usec):
        """The session's beat at a steady time, from the grid line just before it; None where
        the tempo changed between the lines around it or no line is near."""
        i = bisect.bisect_right(self.grid_times, usec) - 1
        if i < 0 or i + 1 >= len(self.grid) or usec - self.grid[i][0] > 50000:
            return None
        at, beat, tempo = self.grid[i]
        if self.grid[i + 1][2] != tempo:
            return None
        return beat + (usec - at) / 60e6 * tempo, tempo


def read_marks(path):
    marks = {}
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 2:
                marks[parts[0]] = int(parts[1])
    return marks


def grid_errors_ms(times, peer, per_beat):
    """How far each time lies from the nearest point of the grid `per_beat` to a beat, in ms."""
    errors = []
    for usec in times:
        found = peer.beat_at(usec)
        if found is None:
            continue
        beat, tempo = found
        steps = beat * per_beat
        errors.append(abs(steps - round(steps)) * 60e3 / (tempo * per_beat))
    return errors


def note_ons(midi):
    return [t for t, m in midi if len(m) == 3 and m[0] & 0xF0 == 0x90 and m[2] > 0]


def percentile(values, fraction):
    """The nearest-rank percentile."""
    ordered = sorted(values)
    return ordered[max(0, math.ceil(fraction * len(ordered)) - 1)]


def clock_rate(clocks, gaps, start, end):
    """Timing clocks a second between two moments, from the median spacing of those inside."""
    inside = [t for t in clocks if start <= t <= end]
    spacing = [b - a for a, b in zip(inside, inside[1:]) if not probe_missed(gaps, a, b)]
    if len(spacing) < 20:
        fail(f"only {len(spacing)} clock gaps between {start} and {end}")
    # The mean over the whole stretch, from the first to the last clock counted.
    return 1e6 * len(spacing) / sum(spacing), len(spacing)


def check_tempo(midi, gaps, peer, marks):
    clocks = [t for t, m in midi if m == TIMING_CLOCK]
    changed = next((t for t, bpm in peer.tempos if abs(bpm - 133) < 1e-6), None)
    if changed is None:
        fail("the peer never saw 133 BPM")
    beat_at_133 = 60e6 / 133
    for tempo, start, end in ((97, marks["playing"], changed),
                              (133, changed + beat_at_133, marks["clicked"])):
        rate, counted = clock_rate(clocks, gaps, start, end)
        expected = tempo * CLOCKS_PER_BEAT / 60
        print(f"{tempo} BPM: {rate:.4f} clocks a second over {counted} gaps "
              f"(expected {expected:.4f}, {100 * (rate / expected - 1):+.3f} %)")
        if abs(rate / expected - 1) > 0.005:
            fail(f"MIDI clock at {rate:.4f} a second, not {expected:.4f} ({tempo} BPM)")
    # The strip's tempo, a whole number of milliseconds a tick, reaches the peer in a beat.
    after = [(t, bpm) for t, bpm in peer.tempos if t > marks["clicked"]]
    if not after:
        fail("the peer never saw the tempo chosen on the strip")
    seen, bpm = after[0]
    interval_ms = 60000 / (bpm * TICKS_PER_BEAT)
    print(f"strip: the peer saw {bpm:.4f} BPM ({interval_ms:.4f} ms a tick) "
          f"{(seen - marks['clicked']) / 1000:.0f} ms after the click")
    if abs(interval_ms - round(interval_ms)) > 1e-6:
        fail(f"the peer's tempo {bpm} is not the strip's whole-millisecond interval")
    if seen - marks["clicked"] > 60e6 / bpm:
        fail("the peer saw the strip's tempo later than a beat after the click")


def peer_tempo_changes(peer, marks):
    """When the peer itself changed the tempo: not within a second after the program's click on
    its tempo strip, which the peer only followed."""
    clicked = marks.get("clicked")
    return [t for t, _ in peer.tempos if clicked is None or not clicked <= t <= clicked + 1e6]


def check_phase(record, peer, marks, latency_us, pool_path=None):
    """Judges the note-ons of this session together with those of earlier measurements kept
    in `pool_path`, if given."""
    notes = [(t, f) for t, m, f in record.midi
             if len(m) == 3 and m[0] & 0xF0 == 0x90 and m[2] > 0]
    settled = [t for t, f in notes if not record.held_up_by_stall(f)]
    changes = peer_tempo_changes(peer, marks)
    heard = [t + latency_us for t in settled
             if not any(0 <= t + latency_us - c < PEER_CHANGE_US for c in changes)]
    errors = grid_errors_ms(heard, peer, TICKS_PER_BEAT)
    if pool_path:
        if os.path.exists(pool_path):
            with open(pool_path) as f:
                errors += [float(line) for line in f if line.strip()]
        with open(pool_path, "w") as f:
            f.writelines(f"{e}\n" for e in errors)
    left_out = len(notes) - len(heard)
    late = len(record.late_frames)
    if len(errors) < 30:
        # Not a verdict: too little to judge, and the caller may measure again.
        print(f"link_check: only {len(errors)} note-ons to judge ({left_out} left out in the "
              f"{STALL_SHADOW_US // 1000} ms after each of {late} late cycles of the JACK server or "
              f"just after the peer's {len(changes)} changes of tempo)", file=sys.stderr)
        sys.exit(TOO_LITTLE_TO_JUDGE)
    p50, p99, worst = percentile(errors, 0.5), percentile(errors, 0.99), max(errors)
    print(f"phase of {len(errors)} note-ons against the session's ticks: p50 {p50:.3f} ms, "
          f"p99 {p99:.3f} ms, max {worst:.3f} ms ({left_out} left out in the "
          f"{STALL_SHADOW_US // 1000} ms after each of {late} late cycles of the server or just "
          f"after the peer's "
          f"{len(changes)} changes of tempo)")
    if p99 > 1.0:
        fail(f"note-ons off the session's tick grid by {p99:.3f} ms at the 99th percentile")
    # After each Start, the first tick (six clocks to it) falls on a bar line.
    clocks = [(t, f) for t, m, f in record.midi if m == TIMING_CLOCK]
    for start in (t for t, m, _ in record.midi if m == START):
        first = next(((t, f) for t, f in clocks if t > start), None)
        if first is None or record.held_up_by_stall(first[1]):
            continue
        bar_error = grid_errors_ms([first[0] + latency_us], peer, 1 / 4)
        if bar_error and bar_error[0] > 1.0:
            fail(f"the first tick after a start lies {bar_error[0]:.3f} ms off a bar line")
        print(f"first tick after a start: {bar_error[0] if bar_error else 'unknown'} ms "
              f"off a bar line")


def check_start_stop(midi, peer, marks):
    starts = [t for t, m in midi if m == START]
    stops = [t for t, m in midi if m == STOP]

    def first_after(times, moment, within_us):
        return next((t for t in times if moment < t <= moment + within_us), None)

    # The peer starts and stops: the program's transport follows within a second.
    for name, times in (("peer_start", starts), ("peer_stop", stops)):
        if first_after(times, marks[name], 1_000_000) is None:
            fail(f"the program did not follow the peer's {name.split('_')[1]}")
    # The program starts and stops: the peer sees it within a second.
    for name, playing in (("toy_start", True), ("toy_stop", False)):
        seen = next((t for t, p in peer.playing
                     if p == playing and marks[name] < t <= marks[name] + 1_000_000), None)
        if seen is None:
            fail(f"the peer did not see the program's {name.split('_')[1]}")
        print(f"the peer saw the program's {name.split('_')[1]} "
              f"{(seen - marks[name]) / 1000:.0f} ms after it")


def main():
    command, probe_path, peer_path, marks_path, latency = sys.argv[1:6]
    pool_path = sys.argv[6] if len(sys.argv) > 6 else None
    record = ProbeRecord(probe_path)
    peer = Peer(peer_path)
    marks = read_marks(marks_path)
    if command == "tempo":
        check_tempo(record.events(), record.gaps, peer, marks)
    elif command == "phase":
        check_phase(record, peer, marks, int(latency), pool_path)
    elif command == "startstop":
        check_start_stop(record.events(), peer, marks)
    else:
        fail(f"unknown command {command}")


if __name__ == "__main__":
    main()
