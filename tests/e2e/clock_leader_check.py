"""Judges a program that followed the MIDI clock of jack_midi_clock, from two JACK probes on
the same server: the leader's midi_out and the program's.

Usage: clock_leader_check.py LEADER_PROBE FOLLOWER_PROBE LATENCY_FRAMES RUNS [figures]
LATENCY_FRAMES is how long after its frame on midi_out the program's sound is heard (the
playback latency of its audio ports with the synthesiser, 0 without): a clock of the program
lands that much after its frame. RUNS lists the leader's runs in order, "BPM:JITTER" each.
Every event is timed by its frame on the server's one frame line, which both probes share.

For each run, from one beat after the leader's first clock (two for a jittered leader, whose
jitter the program learns from a beat of its clocks and averages over more) to its Stop:
  steady leader   the program's clocks lie within 1 ms of the leader's (nearest), median and
                  90th percentile, and so do its note-ons (90th percentile)
  jittered leader the standard deviation of the spacing of the program's clocks is at most
                  half that of the leader's
and the program sends Stop within 0.6 s of the leader's. Only what lies in the shadow of a
late cycle of the server (the frames held up by the stall) is left out: while the server's
estimate of its cycles' times swings after a stall, the leader keeps to the frames, and so
must the program. A run with too little left to judge fails. A run in which the server was
late more often than STARVED_LATE_PER_S judges nothing and exits with STARVED: its machine's
processors were taken from it (the frames themselves then fall behind the clock by a tenth),
and the caller runs it again. With "figures", prints the same measures and judges nothing.
"""

import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from link_check import ProbeRecord, percentile  # noqa: E402

TIMING_CLOCK, START, CONTINUE, STOP = 0xF8, 0xFA, 0xFB, 0xFC
CLOCKS_PER_BEAT = 24
LEAST_CLOCKS = 100
STOP_WITHIN_S = 0.6
# A dummy server here runs late 20 to 70 times in 30 s whoever its clients are; more than
# twice the most of that is a starved server. (A client that makes it late, in its synchronous
# mode, makes it so in every run, and fails once the caller stops running it again.)
STARVED_LATE_PER_S = 2 * 70 / 30
STARVED = 3


def fail(text):
    sys.exit("clock_leader_check: " + text)


def leader_runs(record):
    """(first frame, Stop frame or None, clock frames) of each of the leader's runs."""
    runs, start, clocks = [], None, []
    for _, message, frame in record.midi:
        status = message[0]
        if status in (START, CONTINUE):
            start, clocks = frame, []
        elif status == TIMING_CLOCK and start is not None:
            clocks.append(frame)
        elif status == STOP and start is not None:
            runs.append((start, frame, clocks))
            start = None
    if start is not None:
        runs.append((start, None, clocks))
    return runs


def nearest(frames, frame):
    """The frame of `frames` (sorted) nearest to `frame`."""
    lo, hi = 0, len(frames)
    while lo < hi:
        mid = (lo + hi) // 2
        if frames[mid] < frame:
            lo = mid + 1
        else:
            hi = mid
    near = [frames[i] for i in (lo - 1, lo) if 0 <= i < len(frames)]
    return min(near, key=lambda f: abs(f - frame))


def spacing_deviation_ms(frames, held_up, rate):
    spacing = [(b - a) * 1e3 / rate for a, b in zip(frames, frames[1:])
               if not held_up(a) and not held_up(b)]
    if len(spacing) < LEAST_CLOCKS:
        return None, len(spacing)
    return statistics.pstdev(spacing), len(spacing)


def describe(offsets):
    """Signed offsets in ms: their median (how far the program lies off, and which way), and
    the distances' median, 90th and 99th percentiles and most."""
    errors = [abs(e) for e in offsets]
    return (f"offset {statistics.median(offsets):+.3f} ms, p50 {statistics.median(errors):.3f} "
            f"ms, p90 {percentile(errors, 0.9):.3f} ms, p99 {percentile(errors, 0.99):.3f} ms, "
            f"max {max(errors):.3f} ms over {len(errors)}")


def main():
    leader, follower = ProbeRecord(sys.argv[1]), ProbeRecord(sys.argv[2])
    latency = int(sys.argv[3])
    wanted = [tuple(float(x) for x in run.split(":")) for run in sys.argv[4].split()]
    figures = len(sys.argv) > 5 and sys.argv[5] == "figures"
    rate = leader.rate
    to_ms = 1e3 / rate

    def held_up(frame):
        return leader.held_up_by_stall(frame) or follower.held_up_by_stall(frame)

    runs = leader_runs(leader)
    if len(runs) != len(wanted):
        fail(f"the leader played {len(runs)} runs, not {len(wanted)}")
    toy = [(m[0], f) for _, m, f in follower.midi]
    toy_clocks = [f + latency for s, f in toy if s == TIMING_CLOCK]
    toy_notes = [f + latency for _, m, f in follower.midi
                 if len(m) == 3 and m[0] & 0xF0 == 0x90 and m[2] > 0]
    toy_stops = [f for s, f in toy if s == STOP]
    for (bpm, jitter), (start, stop, clocks) in zip(wanted, runs):
        end = stop if stop is not None else clocks[-1]
        late = sum(1 for f in leader.late_frames if start <= f <= end)
        per_second = late * rate / max(end - start, 1)
        if per_second > STARVED_LATE_PER_S and not figures:
            print(f"{bpm:g} BPM: the server was late {late} times in {(end - start) / rate:.1f} s "
                  f"({per_second:.1f} a second): starved, not judged")
            sys.exit(STARVED)
    failures = []
    for (bpm, jitter), (start, stop, clocks) in zip(wanted, runs):
        label = f"{bpm:g} BPM" + (f", jitter {jitter:g} %" if jitter else "")
        if len(clocks) < 2 * CLOCKS_PER_BEAT:
            fail(f"{label}: the leader sent only {len(clocks)} clocks")
        # From a beat after the leader's first clock: the program has then heard the tempo.
        # A stall of the server in that beat holds up clocks the program's fit is built on,
        # and takes it another beat to forget.
        stalled = any(start <= f <= clocks[CLOCKS_PER_BEAT] for f in leader.late_frames)
        settled = clocks[((2 if stalled else 1) + (1 if jitter else 0)) * CLOCKS_PER_BEAT]
        if stalled:
            print(f"{label}: the server stalled in the first beat: judged from the second")
        end = stop if stop is not None else clocks[-1]
        mine = [f for f in toy_clocks if settled <= f <= end]
        offsets = [(f - nearest(clocks, f)) * to_ms for f in mine
                   if not held_up(f - latency) and not held_up(nearest(clocks, f))]
        note_offsets = [(f - nearest(clocks, f)) * to_ms for f in toy_notes
                        if settled <= f <= end and not held_up(f - latency)
                        and not held_up(nearest(clocks, f))]
        errors = [abs(e) for e in offsets]
        notes = [abs(e) for e in note_offsets]
        left_out = len(mine) - len(errors)
        if len(errors) < LEAST_CLOCKS and figures:
            print(f"{label}: only {len(errors)} clocks of the program to judge ({left_out} left "
                  f"out)")
            continue
        if len(errors) < LEAST_CLOCKS:
            # Too little to judge fails, beside whatever the other runs showed.
            failures.append(f"{label}: only {len(errors)} clocks of the program to judge "
                            f"({left_out} left out in the shadow of {len(leader.late_frames)} "
                            f"late cycles of the server)")
            continue
        line = f"{label}: the program's clocks from the leader's: {describe(offsets)}"
        if notes:
            line += f"; note-ons {describe(note_offsets)}"
        print(line + f" ({left_out} clocks left out after late cycles of the server)")
        leader_spread, counted = spacing_deviation_ms([f for f in clocks if f >= settled],
                                                      held_up, rate)
        toy_spread, _ = spacing_deviation_ms(mine, held_up, rate)
        if (leader_spread is None or toy_spread is None) and figures:
            print(f"{label}: too few clock spacings to judge ({counted})")
            continue
        if leader_spread is None or toy_spread is None:
            failures.append(f"{label}: too few clock spacings to judge ({counted})")
            continue
        print(f"{label}: spacing SD {toy_spread:.3f} ms, the leader's {leader_spread:.3f} ms "
              f"(ratio {toy_spread / max(leader_spread, 1e-9):.2f})")
        if stop is not None:
            after = [f for f in toy_stops if f >= stop - rate * 0.1]
            took = (after[0] - stop) * to_ms if after else None
            print(f"{label}: the program stopped " +
                  (f"{took:.0f} ms after the leader" if took is not None else "never"))
            if took is None or took > STOP_WITHIN_S * 1e3:
                failures.append(f"{label}: the program did not stop within {STOP_WITHIN_S} s "
                                f"of the leader's Stop")
        if jitter:
            if toy_spread > 0.5 * leader_spread:
                failures.append(f"{label}: the program's clock is not steadier than half the "
                                f"leader's ({toy_spread:.3f} against {leader_spread:.3f} ms)")
        else:
            if statistics.median(errors) > 1.0 or percentile(errors, 0.9) > 1.0:
                failures.append(f"{label}: the program's clocks are off the leader's")
            if notes and percentile(notes, 0.9) > 1.0:
                failures.append(f"{label}: the program's notes are off the leader's clocks")
    if failures and not figures:
        fail("; ".join(failures))


if __name__ == "__main__":
    main()
