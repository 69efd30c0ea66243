"""Scene files in the script language (save, open, undo, redo) and journals played back."""

import json
import os
import unittest

import driver

PLAY = ("click Command8\nmousedown Picture1 1 900 700\nclick Command7 1\nclick Command3 2\n"
        "mousedown Picture4 2 1 400 100\nmousedown vol 0 1 10 10\nclick Command6 4\n"
        "click Command1\nticks 120\n")
AFTER = "click Command8\nmousedown Picture1 1 2400 1800\nticks 200\nclick Command6 3\nticks 150\n"


def after_marker(run):
    """The MIDI words sent after the last 'dump' of a run."""
    words, seen = [], False
    for line in run.lines:
        if line.startswith("state "):
            words, seen = [], True
        elif seen and line.startswith("midi "):
            words.append(int(line.split()[2], 16))
    return words


class SaveAndOpen(unittest.TestCase):
    def setUp(self):
        self.scratch = driver.Scratch()

    def tearDown(self):
        self.scratch.close()

    def test_opened_scene_dumps_the_same_and_saves_the_same_file(self):
        first = self.scratch.run(PLAY + "save a.zumbrel\ndump\n")
        self.assertEqual(first.status, 0, first.stderr)
        second = self.scratch.run("open a.zumbrel\ndump\nsave b.zumbrel\n")
        self.assertEqual(second.status, 0, second.stderr)
        self.assertEqual(second.states(), first.states())
        with open(first.path("a.zumbrel"), "rb") as a, open(first.path("b.zumbrel"), "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_files_are_the_same_in_a_locale_with_a_decimal_comma(self):
        self.scratch.run(PLAY + "save c.zumbrel\n")
        german = self.scratch.run("open c.zumbrel\nsave g.zumbrel\n",
                                  env={**os.environ, "LC_ALL": "de_DE.UTF-8"})
        self.assertEqual(german.status, 0, german.stderr)
        with open(german.path("c.zumbrel"), "rb") as c, open(german.path("g.zumbrel"), "rb") as g:
            self.assertEqual(c.read(), g.read())

    def test_an_opened_scene_goes_on_as_the_saved_one_did(self):
        played = self.scratch.run(PLAY + "save s.zumbrel\ndump\n" + AFTER)
        opened = self.scratch.run("open s.zumbrel\ndump\n" + AFTER)
        self.assertEqual(opened.status, 0, opened.stderr)
        self.assertGreater(len(after_marker(played)), 50)
        self.assertEqual(after_marker(opened), after_marker(played))

    def test_undo_and_redo_bring_back_the_blocks(self):
        run = self.scratch.run("click Command8\npng seeded.png\nclick Command2\nundo\npng undone.png\n"
                               "redo\npng redone.png\nclick Command2\npng cleared.png\n")
        self.assertEqual(run.status, 0, run.stderr)
        with open(run.path("seeded.png"), "rb") as seeded, open(run.path("undone.png"), "rb") as undone:
            self.assertEqual(seeded.read(), undone.read())
        with open(run.path("redone.png"), "rb") as redone, open(run.path("cleared.png"), "rb") as cleared:
            self.assertEqual(redone.read(), cleared.read())

    def test_a_bad_scene_stops_the_script_with_its_line_and_reason(self):
        self.scratch.write("later.zumbrel", json.dumps({"format": "zumbrel-scene", "version": 2}))
        os.mkfifo(os.path.join(self.scratch.folder, "pipe.zumbrel"))
        cases = [("later.zumbrel", "version 2"), ("pipe.zumbrel", "named pipe"),
                 ("missing.zumbrel", "cannot be opened")]
        for name, reason in cases:
            with self.subTest(name):
                run = self.scratch.run(f"dump\nopen {name}\ndump\n")
                self.assertEqual(run.status, 2)
                self.assertEqual(len(run.states()), 1, "the script went on after the bad scene")
                self.assertTrue(run.stderr.startswith(f"line 2: {name}: "), run.stderr)
                self.assertIn(reason, run.stderr)

    def test_save_into_a_missing_folder_is_a_script_error(self):
        run = self.scratch.run("save missing/x.zumbrel\n")
        self.assertEqual(run.status, 2)
        self.assertIn("line 1: ", run.stderr)
        self.assertIn("missing/x.zumbrel", run.stderr)


def journal_line(**fields):
    return json.dumps(fields) + "\n"


class Replay(unittest.TestCase):
    """Journals written by hand: the window's own are checked end to end."""

    def setUp(self):
        self.scratch = driver.Scratch()
        start = self.scratch.run("save start.zumbrel\n")
        self.assertEqual(start.status, 0, start.stderr)
        with open(start.path("start.zumbrel")) as f:
            self.header = journal_line(format="zumbrel-journal", version=1, scene=json.load(f))

    def tearDown(self):
        self.scratch.close()

    def test_ticks_take_their_due_times_and_actions_their_moments(self):
        ms = 1_000_000
        self.scratch.write("s.journal", self.header
                           + journal_line(tick=0, at=7 * ms + 400_000, kind="click", control="Command8",
                                          index=-1)
                           + journal_line(tick=0, at=10 * ms, kind="click", control="Command1", index=-1)
                           + journal_line(tick=0, at=61 * ms + 500_000, kind="schedule")
                           + journal_line(tick=40, at=2030 * ms, kind="schedule")
                           + journal_line(tick=45, at=2300 * ms, kind="click", control="Command5",
                                          index=-1)
                           + journal_line(tick=50, at=2600 * ms, kind="end"))
        run = self.scratch.run("", "--replay", "s.journal", "--mid", "out.mid")
        self.assertEqual(run.status, 0, run.stderr)
        times = sorted({t for t, _ in run.midi()})
        # Ticks 0 to 39 every 50 ms from 61.5 ms (rounded to even: 62), then from 2030 ms.
        tick_times = {62 + 50 * k for k in range(40)} | {2030 + 50 * k for k in range(10)}
        self.assertTrue(set(times) <= tick_times | {2300}, times)
        self.assertIn(2300, times)  # the Silence sweep, at the moment of its click
        self.assertTrue(os.path.exists(run.path("out.mid")))

    def test_a_journal_that_cannot_be_played_gives_its_line(self):
        cases = [
            ("ticks without a start", journal_line(tick=3, at=0, kind="end"), "line 2", "stand still"),
            ("unknown control", journal_line(tick=0, at=0, kind="click", control="Nope", index=-1),
             "line 2", "Nope"),
            ("not a journal", "", "line 1", "not a Zumbrel journal"),
        ]
        for name, body, line, reason in cases:
            with self.subTest(name):
                text = (self.header + body) if body else "{}\n"
                self.scratch.write("bad.journal", text)
                run = self.scratch.run("", "--replay", "bad.journal")
                self.assertEqual(run.status, 2)
                self.assertIn(f"bad.journal: {line}: ", run.stderr)
                self.assertIn(reason, run.stderr)

    def test_a_journal_cut_short_plays_up_to_its_last_whole_line(self):
        self.scratch.write("cut.journal", self.header
                           + journal_line(tick=0, at=0, kind="click", control="Command8", index=-1)
                           + '{"tick": 0, "at": 5, "kind": "cli')
        run = self.scratch.run("", "--replay", "cut.journal")
        self.assertEqual(run.status, 0, run.stderr)
        self.assertIn("cut short", run.stderr)

    def test_replay_and_a_script_exclude_each_other(self):
        self.scratch.write("x.journal", self.header)
        run = self.scratch.run("", "--replay", "x.journal", "script.txt")
        self.assertEqual(run.status, 2)


if __name__ == "__main__":
    unittest.main()
