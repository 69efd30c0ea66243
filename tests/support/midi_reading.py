"""Standard MIDI Files and packed MIDI words read independently of the program, with mido."""

import mido


def channel_messages(path):
    """(milliseconds, bytes) of every channel message in a MIDI file, with its own tempo."""
    midi = mido.MidiFile(path)
    tempo, seconds, result = 500000, 0.0, []
    for message in mido.merge_tracks(midi.tracks):
        seconds += mido.tick2second(message.time, midi.ticks_per_beat, tempo)
        if message.type == "set_tempo":
            tempo = message.tempo
        elif not message.is_meta:
            result.append((seconds * 1000, bytes(message.bytes())))
    return result


def open_notes(messages):
    """{(channel, key): count} of note-ons that no later note-off pairs with."""
    counts = {}
    for _, m in messages:
        kind, key = m[0] & 0xF0, (m[0] & 0x0F, m[1])
        if kind == 0x90 and m[2] > 0:
            counts[key] = counts.get(key, 0) + 1
        elif kind in (0x80, 0x90) and counts.get(key):
            counts[key] -= 1
    return {key: n for key, n in counts.items() if n}


def as_bytes(word):
    """The bytes of a packed short message, as many as its status has."""
    status = word & 0xFF
    length = 2 if status & 0xF0 in (0xC0, 0xD0) else 3
    return bytes([status, (word >> 8) & 0xFF, (word >> 16) & 0xFF][:length])
