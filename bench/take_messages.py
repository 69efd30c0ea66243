"""Writes the channel messages of a Standard MIDI File (the program's --record) as
"milliseconds status data1 data2" lines, the input of bench/heard_timing.

Usage: take_messages.py TAKE.mid > NOTES
"""

import sys

import mido

elapsed = 0.0
for message in mido.MidiFile(sys.argv[1]):
    elapsed += message.time
    if message.is_meta or message.type == "sysex":
        continue
    data = message.bytes()
    if len(data) < 3:
        data += [0] * (3 - len(data))
    print(round(elapsed * 1000), *data[:3])
