"""The MIDI file and the WAV rendering written after a run, read back independently."""

import array
import os
import sys
import unittest
import wave

import driver

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from midi_reading import as_bytes, channel_messages, open_notes  # noqa: E402

# Chords on every voice with the offset bar at its top (+12): chords built on high roots reach
# past note 127, which MIDI cannot express, and a program change adds a one-data-byte message.
SCRIPT = ("click Command7 0\nclick Command7 1\nclick Command7 2\nmousedown Picture6 1 0 0\n"
          "mousedown Picture3 1 1 800 0\nclick Command1\nticks 400\nclick Command5\n")


def expressible(word):
    status, data1, data2 = word & 0xFF, (word >> 8) & 0xFF, (word >> 16) & 0xFF
    return word >> 24 == 0 and status >= 0x80 and data1 < 128 and data2 < 128


def file_messages(path):
    """(milliseconds, bytes) of every channel message in a MIDI file, read with mido."""
    return [(round(ms), data) for ms, data in channel_messages(path)]






class Files(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = driver.Scratch()
        cls.run_ = cls.scratch.run(SCRIPT, "--mid", "out.mid", "--wav", "out.wav")

    @classmethod
    def tearDownClass(cls):
        cls.scratch.close()

    def test_midi_file_holds_every_expressible_message_at_its_time(self):
        self.assertEqual(self.run_.status, 0, self.run_.stderr)
        sent = self.run_.midi()
        left_out = [w for _, w in sent if not expressible(w)]
        self.assertTrue(left_out, "the scenario should send notes above 127")
        expected = [(t, as_bytes(w)) for t, w in sent if expressible(w)]
        in_file = file_messages(self.run_.path("out.mid"))
        self.assertEqual(in_file[: len(expected)], expected)
        notes = [m for _, m in expected if m[0] & 0xF0 == 0x90]
        self.assertGreater(len(notes), 20)
        # Then only the note-offs that close what the run left sounding, at its end.
        closing = in_file[len(expected):]
        self.assertTrue(all(t == 400 * 50 and m[0] & 0xF0 == 0x80 for t, m in closing), closing)

    def test_every_note_in_the_midi_file_is_closed(self):
        cases = {
            # Poly chords struck again and again, then the Silence sweep: the sweep sends one
            # note-off per key, fewer than the note-ons of keys struck twice.
            "poly chords and silence": SCRIPT,
            # Poly single notes left sounding when the run ends.
            "poly notes still sounding": "click Command1\nticks 300\n",
            # Solo releases each note before the next; the last one sounds on at the end.
            "solo": "click Command3 0\nclick Command3 1\nclick Command3 2\nclick Command1\n"
                    "ticks 300\n",
        }
        for label, script in cases.items():
            with self.subTest(label):
                scratch = driver.Scratch()
                try:
                    run = scratch.run(script, "--mid", "notes.mid")
                    self.assertEqual(run.status, 0, run.stderr)
                    self.assertEqual(open_notes(file_messages(run.path("notes.mid"))), {})
                    self.assertTrue(open_notes([(t, as_bytes(w)) for t, w in run.midi()
                                                if expressible(w)]),
                                    "the run should leave notes sounding")
                finally:
                    scratch.close()

    def test_wav_is_silent_before_the_first_note_and_sounds_after_it(self):
        with wave.open(self.run_.path("out.wav")) as wav:
            rate, channels = wav.getframerate(), wav.getnchannels()
            frames = wav.getnframes()
            samples = array.array("h", wav.readframes(frames))
        self.assertEqual((channels, wav.getsampwidth()), (2, 2))
        # The run ends at 400 ticks of 50 ms; two seconds of tail follow.
        self.assertEqual(frames, (400 * 50 + 2000) * rate // 1000)
        first_note = next(t for t, w in self.run_.midi() if w & 0xF0 == 0x90)
        onset = first_note * rate // 1000
        # Before the first note only the synthesiser's noise floor (a step or two) remains.
        self.assertLessEqual(max(abs(s) for s in samples[: 2 * onset]), 2)
        window = samples[2 * onset: 2 * (onset + rate // 5)]
        self.assertGreater(max(abs(s) for s in window), 1000)
        rise = next(i for i, s in enumerate(samples) if abs(s) > 20) // 2
        self.assertTrue(onset <= rise < onset + 64, f"the note starts at frame {rise}, not {onset}")

    def test_chosen_channels_carry_the_voices_in_the_file_and_the_sweep_stays_whole(self):
        scratch = driver.Scratch()
        try:
            run = scratch.run(SCRIPT + "dump\n", "--channels", "10,11,12", "--mid", "moved.mid")
            self.assertEqual(run.status, 0, run.stderr)
            in_file = [m for _, m in file_messages(run.path("moved.mid"))]
            sweep_start = next(i for i, m in enumerate(in_file) if m[0] == 0x81 and m[1:] == b"\0\0")
            voices = in_file[:sweep_start]
            # Wire channels 9, 10, 11 are channels 10, 11, 12 as synthesisers count them.
            self.assertEqual({m[0] & 0x0F for m in voices}, {9, 10, 11})
            self.assertEqual({m[0] & 0xF0 for m in voices}, {0x90, 0xC0})
            # The Silence sweep still goes over channel values 1 to 16 as it always does.
            sweep = in_file[sweep_start: sweep_start + 16 * 121]
            self.assertEqual([m[0] for m in sweep[::121]], [0x80 + c for c in range(1, 16)] + [0x90])
            # The balls keep their own channel values.
            self.assertEqual([b["channel"] for b in run.states()[-1]["balls"]], [1, 2, 3, 0])
        finally:
            scratch.close()

    def test_failed_run_writes_no_files(self):
        scratch = driver.Scratch()
        try:
            run = scratch.run("bogus\n", "--mid", "x.mid", "--wav", "x.wav")
            self.assertEqual(run.status, 2)
            self.assertFalse(any(name.startswith("x.") for name in __import__("os").listdir(
                scratch.folder)))
        finally:
            scratch.close()


if __name__ == "__main__":
    unittest.main()
