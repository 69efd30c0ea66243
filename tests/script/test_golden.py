"""The driver's output kept byte for byte: a script of every command and a journal that a window
session wrote, each run again and compared with what the driver gave when they were kept
(standard output and the MIDI file). Scripts and journals that players have must go on giving
exactly this."""

import os
import unittest

import driver

GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")


def golden(name, mode="r"):
    with open(os.path.join(GOLDEN, name), mode) as f:
        return f.read()


class Golden(unittest.TestCase):
    def setUp(self):
        self.scratch = driver.Scratch()

    def tearDown(self):
        self.scratch.close()

    def check(self, run, stem):
        self.assertEqual(run.status, 0, run.stderr)
        # The first line that differs, rather than a diff of thousands of lines.
        kept = golden(stem + ".out").splitlines()
        for number, (line, expected) in enumerate(zip(run.lines, kept), start=1):
            self.assertEqual(line, expected, f"{stem}: line {number} of the output changed")
        self.assertEqual(len(run.lines), len(kept), f"{stem}: the output has another length")
        self.assertTrue(run.stdout == golden(stem + ".out"), f"{stem}: the line ends changed")
        with open(run.path(stem + ".mid"), "rb") as f:
            self.assertTrue(f.read() == golden(stem + ".mid", "rb"), f"{stem}: the MIDI file changed")

    def test_a_script_of_every_command_gives_the_same_output(self):
        script = golden("every_command.script")
        self.check(self.scratch.run(script, "--mid", "every_command.mid"), "every_command")

    def test_a_journal_written_by_the_window_plays_back_the_same(self):
        self.scratch.write("window_session.journal", golden("window_session.journal"))
        run = self.scratch.run("", "--replay", "window_session.journal", "--mid",
                               "window_session.mid")
        self.check(run, "window_session")


if __name__ == "__main__":
    unittest.main()
