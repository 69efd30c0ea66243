"""Bounces with notes and chords, Solo, fades and the conductor in each mode: every tick of a
run is checked against the toy's rules (see replay.py) from the dumps before and after it."""

import os
import unittest

import driver
import replay
import toy_model as model

SCALES = model.load_scales(os.path.join(driver.DATA_DIR, "scales.dat"))[1]
CHORDS = model.load_chords(os.path.join(driver.DATA_DIR, "chords.dat"))


def replay_run(test, setup, ticks, interval=50):
    """Runs `setup`, starts the timer and checks `ticks` ticks one by one."""
    run = driver.run(setup + "click Command1\ndump\n" + driver.tick_lines(ticks))
    test.assertEqual(run.status, 0, run.stderr)
    segments = run.segments()
    start = len(segments) - ticks - 1
    return replay.check_ticks(test, segments[start:], interval, interval, SCALES, CHORDS), segments


class Bounces(unittest.TestCase):
    def test_notes_follow_height_scale_and_direction(self):
        # Major scale, single notes, no shifts: walls and other balls turn the voices.
        coverage, _ = replay_run(self, "", 300)
        self.assertGreater(coverage["note"], 10)

    def test_chords_with_key_and_offset_bars(self):
        # Key bar at y 1200: round(12 - 24*1200/1812) = -4; offset bar at y 300: 8.
        setup = ("click Command7 0\nclick Command7 1\nclick Command7 2\nclick option1 3\n"
                 "mousedown Picture5 1 0 1200\nmousedown Picture6 1 0 300\n")
        coverage, segments = replay_run(self, setup, 300)
        self.assertEqual((segments[0][1]["keyBarShift"], segments[0][1]["offsetBarShift"]), (-4, 8))
        self.assertGreater(coverage["chord"], 10)

    def test_solo_releases_the_last_note_before_each_new_one(self):
        # Voice 1 Solo with single notes, voice 2 Solo with chords, voice 3 Poly; fades both ways.
        setup = ("click Command3 0\nclick Command3 1\nclick Command7 1\n"
                 "mousedown vol 0 1 0 0\nmousedown vol 2 2 0 0\nmousedown Picture2 1 1 1000 0\n"
                 "mousedown Picture2 2 1 200 0\nclick option1 4\n")
        coverage, _ = replay_run(self, setup, 300)
        self.assertGreater(coverage["solo release"], 5)
        self.assertGreater(coverage["fade"], 100)

    def test_chromatic_chords_repeat_the_root(self):
        # Every chord shape of scale 0 is empty: five identical note-ons per bounce.
        coverage, segments = replay_run(self, "click option1 0\nclick Command7 0\n", 200)
        chords = [words for words, _ in segments if words]
        self.assertGreater(coverage["chord"], 3)
        self.assertTrue(any(len(set(w for _, w in words)) < len(words) for words in chords))

    def test_first_bounce_off_the_right_wall(self):
        # Voice 1 starts at x 2933 moving right at 60. Its farthest probe point lies 50 + 52
        # twips right of its centre and the raster ends at x 4995, so it turns in the first
        # tick that starts at x >= 4893: after 33 ticks, at x = 2933 + 33 * 60 = 4913.
        _, segments = replay_run(self, "", 40)
        turns = [k for k in range(1, len(segments))
                 if segments[k][1]["balls"][0]["signX"] != segments[k - 1][1]["balls"][0]["signX"]]
        self.assertEqual(turns[0], 34)
        self.assertEqual(segments[33][1]["balls"][0]["x"], 4913)
        self.assertTrue(any((t, w & 0xFF) == (1700, 0x91) for t, w in segments[34][0]))


class Conductor(unittest.TestCase):
    def run_mode(self, mode, ticks=400):
        # Conductor speed bar at x 1300: 5 + 120*1300/1452 = 112.4, so 112 twips a tick.
        setup = f"click Command6 {mode}\nmousedown Picture7 1 1300 0\nclick Command7 1\n"
        return replay_run(self, setup, ticks)

    def test_each_mode_changes_what_its_hits_say(self):
        for mode in range(5):
            with self.subTest(mode=mode):
                coverage, segments = self.run_mode(mode)
                self.assertGreater(coverage["conductor horizontal"], 2)
                self.assertGreater(coverage["conductor vertical"], 2)
                last = segments[-1][1]
                if mode == 0:
                    self.assertEqual((last["pitchOffset"], last["keyShift"], last["currentScale"]),
                                     (0, 0, 1))

    def test_reset_clears_the_offset_and_trans_but_keeps_the_key(self):
        _, segments = self.run_mode(2)
        key = segments[-1][1]["keyShift"]
        self.assertNotEqual(key, 0, "the run should leave a key shift")
        run = driver.run("click Command6 2\nmousedown Picture7 1 1300 0\nclick Command1\n"
                         "ticks 400\nclick Command9\ndump\nmousedown Picture5 1 0 0\n"
                         "mousedown Picture6 1 0 0\ndump\n")
        reset, bars = run.states()
        self.assertEqual((reset["keyShift"], reset["pitchOffset"], reset["captions"]["trans"]),
                         (key, 0, "0"))
        self.assertEqual(bars["captions"]["Text3"], "Offset = 0")

    def test_bar_messages_show_the_values_the_conductor_set(self):
        run = driver.run("click Command6 1\nmousedown Picture7 1 1300 0\nclick Command1\n"
                         "ticks 400\nmousedown Picture6 1 0 0\ndump\n")
        state = run.states()[0]
        self.assertEqual(state["captions"]["Text3"], f"Offset = {state['pitchOffset']}")
        self.assertEqual(state["captions"]["off"], str(state["pitchOffset"]))
        self.assertEqual(state["offsetBarShift"], 12)


if __name__ == "__main__":
    unittest.main()
