"""Reads a recording of the window program with mido and checks it is a complete session.

Usage: check_recording.py FILE.mid SECONDS [WORDS] [--channels A,B,C]
SECONDS bounds the session's length; WORDS, when given, is a file of the hexadecimal words
that another output received in the same session, which the recording must hold in order.
--channels: the MIDI channels (1 to 16) the voices were given, 2,3,4 when not.
"""

import argparse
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
    parser = argparse.ArgumentParser()
    parser.add_argument("path")
    parser.add_argument("seconds", type=float)
    parser.add_argument("words", nargs="?")
    parser.add_argument("--channels", default="2,3,4")
    arguments = parser.parse_args()
    path, limit_ms = arguments.path, arguments.seconds * 1000
    # On the wire a channel counts from 0.
    voice_channels = {int(c) - 1 for c in arguments.channels.split(",")}
    recorded = messages(path)
    problems = []
    notes = [m for _, m in recorded if m[0] & 0xF0 == 0x90 and m[2] > 0]
    if len(notes) < 3:
        problems.append(f"only {len(notes)} notes")
    if not {m[0] & 0x0F for m in notes} <= voice_channels:
        problems.append(f"notes on the wire channels {sorted({m[0] & 0x0F for m in notes})}, "
                        f"not all on the voices' {sorted(voice_channels)}")
    times = [t for t, _ in recorded]
    if times != sorted(times) or times[-1] > limit_ms:
        problems.append(f"times out of order or past {limit_ms} ms")
    sweep = [m for _, m in recorded if m[0] & 0xF0 == 0xB0 and m[1] == 123]
    if len(sweep) != 16:
        problems.append(f"{len(sweep)} All Notes Off, not the 16 of the closing sweep")
    if open_notes(recorded):
        problems.append(f"notes left open: {open_notes(recorded)}")
    if arguments.words:
        with open(arguments.words) as f:
            sent = [as_bytes(int(w, 16)) for w in f.read().split()]
        if [m for _, m in recorded][: len(sent)] != sent:
            problems.append("the recording does not begin with the words the output received")
    if problems:
        sys.exit(f"{path}: " + "; ".join(problems))
    print(f"{path}: {len(recorded)} messages, {len(notes)} notes, all closed")


if __name__ == "__main__":
    main()
