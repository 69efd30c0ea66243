"""--soundfont: a General MIDI SF3 renders sound; a missing or corrupt file is refused by name."""

import array
import os
import unittest
import wave

import driver

# Debian's compressed General MIDI SoundFont (package musescore-general-soundfont-small).
SF3 = "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3"
SCRIPT = "click Command1\nticks 60\n"


def peak(path):
    with wave.open(path) as wav:
        samples = array.array("h", wav.readframes(wav.getnframes()))
    return max(abs(s) for s in samples)


class SoundFonts(unittest.TestCase):
    def setUp(self):
        self.scratch = driver.Scratch()

    def tearDown(self):
        self.scratch.close()

    def test_an_sf3_soundfont_renders_sound(self):
        run = self.scratch.run(SCRIPT, "--wav", "sf3.wav", "--soundfont", SF3)
        self.assertEqual(run.status, 0, run.stderr)
        self.assertGreater(peak(run.path("sf3.wav")), 1000)

    def test_an_unusable_soundfont_is_refused_by_name_before_the_run(self):
        self.scratch.write("notes.txt", "plain text, not a SoundFont\n")
        with open(os.path.join(self.scratch.folder, "cut.sf2"), "wb") as f:
            # A SoundFont's header with nothing behind it.
            f.write(b"RIFF\x00\x10\x00\x00sfbkLIST\x00\x01\x00\x00INFO")
        for name in ("missing.sf2", "notes.txt", "cut.sf2"):
            with self.subTest(name):
                run = self.scratch.run(SCRIPT, "--wav", "out.wav", "--soundfont", name)
                self.assertEqual(run.status, 2)
                self.assertIn(f"'{name}'", run.stderr)
                self.assertEqual(run.midi(), [], "the run should not have started")
                self.assertFalse(os.path.exists(run.path("out.wav")))


if __name__ == "__main__":
    unittest.main()
