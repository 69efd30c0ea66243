"""Reads a recording of the window program with mido and checks it is a complete session.

Usage: check_recording.py FILE.mid SECONDS [WORDS]
SECONDS bounds the session's length; WORDS, when given, is a file of the hexadecimal words
that another output received in the same session, which the recording must hold in order.
"""

import os
import sys

import mido

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from midi_reading import as_bytes, channel_messages, open_notes  # noqa: E402


def messages(path):
    """(milliseconds, bytes) of every channel message, with the file's own tempo."""
    midi = mido.MidiFile(path)
    if midi.type != 0 or len(midi.tracks) != 1:
        sys.exit(f"{path}: format {midi.type} with {len(midi.tracks)} tracks, not format 0")
    return channel_messages(path)






def main():
    path, limit_ms = sys.argv[1], float(sys.argv[2]) * 1000
    recorded = messages(path)
    problems = []
    notes = [m for _, m in recorded if m[0] & 0xF0 == 0x90 and m[2] > 0]
    if len(notes) < 3:
        problems.append(f"only {len(notes)} notes")
    if any(m[0] & 0x0F not in (1, 2, 3) for m in notes):
        problems.append("notes on channels other than the voices' 1 to 3")
    times = [t for t, _ in recorded]
    if times != sorted(times) or times[-1] > limit_ms:
        problems.append(f"times out of order or past {limit_ms} ms")
    sweep = [m for _, m in recorded if m[0] & 0xF0 == 0xB0 and m[1] == 123]
    if len(sweep) != 16:
        problems.append(f"{len(sweep)} All Notes Off, not the 16 of the closing sweep")
    if open_notes(recorded):
        problems.append(f"notes left open: {open_notes(recorded)}")
    if len(sys.argv) > 3:
        with open(sys.argv[3]) as f:
            sent = [as_bytes(int(w, 16)) for w in f.read().split()]
        if [m for _, m in recorded][: len(sent)] != sent:
            problems.append("the recording does not begin with the words the output received")
    if problems:
        sys.exit(f"{path}: " + "; ".join(problems))
    print(f"{path}: {len(recorded)} messages, {len(notes)} notes, all closed")


if __name__ == "__main__":
    main()
