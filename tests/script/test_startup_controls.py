"""Start-up and every control of the window, driven through zumbrel-script."""

import copy
import os
import unittest

import driver
import toy_model as model

RED, GREEN, CYAN, WHITE = 0x0000FF, 0x00FF00, 0xFFFF00, 0xFFFFFF


class StartUp(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.run_ = driver.run("dump\n")
        cls.state = cls.run_.states()[0]
        cls.names, _ = model.load_scales(os.path.join(driver.DATA_DIR, "scales.dat"))

    def test_sends_nothing_and_prints_one_state(self):
        self.assertEqual(self.run_.status, 0, self.run_.stderr)
        self.assertEqual(self.run_.midi(), [])
        self.assertEqual(len(self.run_.lines), 1)

    def test_ball_records(self):
        # Start positions: round(W/2 + r*500), round(H/2 + r*500) with the first eight draws.
        positions = model.start_positions()
        colours = [RED, GREEN, CYAN, WHITE]
        for number, ball in enumerate(self.state["balls"]):
            conductor = number == 3
            speed, stride = (7, 1) if conductor else (60, 10)
            expected = {
                "x": positions[number][0], "y": positions[number][1], "dx": speed, "dy": speed,
                "radius": 50, "colour": colours[number], "signX": 1, "signY": 1,
                "speedX": speed, "speedY": speed, "probeStepX": stride, "probeStepY": stride,
                "channel": 0 if conductor else number + 1, "volume": 90, "fadeStep": 0,
                "solo": 0, "lastNote": 0, "chordMode": 0, "filled": 1,
                "fillColour": colours[number],
            }
            self.assertEqual(ball, expected, f"ball {number}")
            self.assertTrue(2526 <= ball["x"] <= 3026 and 1812 <= ball["y"] <= 2312)

    def test_shared_state_timer_and_fill(self):
        expected = {"currentScale": 1, "keyShift": 0, "pitchOffset": 0, "keyBarShift": 0,
                    "offsetBarShift": 0, "conductorMode": 0, "introClicks": 0,
                    "timer": {"enabled": False, "interval": 50}, "fillStyle": 0,
                    "fillColour": 0, "label2Visible": True, "selectedScale": 1,
                    "label2Alignment": "left", "label2FontPoints": 13.5}
        self.assertEqual({k: self.state[k] for k in expected}, expected)

    def test_captions(self):
        captions = self.state["captions"]
        self.assertEqual(captions["Command1"], "Start")
        self.assertEqual((captions["trans"], captions["off"], captions["Text3"]), ("0", " ", ""))
        self.assertEqual(captions["option1"], self.names)
        self.assertEqual(captions["Inst"], [" 0", "0", "0"])
        self.assertEqual(captions["vol"], [" ", " ", " "])
        self.assertEqual(captions["Command3"], ["Poly"] * 3)
        self.assertEqual(captions["Command7"], ["Note"] * 3)
        intro = captions["Label2"]
        self.assertTrue(intro.startswith(
            "Once upon a time there was a pinball machine that wanted to be "))
        self.assertTrue(intro.endswith("\r\rAll at the same time ..."))
        self.assertNotIn("\n", intro)

    def test_two_runs_give_the_same_output(self):
        script = "dump\nclick Command1\nticks 30\ndump\n"
        self.assertEqual(driver.run(script).stdout, driver.run(script).stdout)

    def test_playfield_is_black_inside_and_minus_one_outside(self):
        # The raster is 333 x 238 pixels of 15 twips inside the frame: x < 4995, y < 3570.
        cases = [((0, 0), 0), ((4994.9, 3569), 0), ((2500, 1800), 0), ((-0.5, 0), -1),
                 ((0, -1), -1), ((4995, 0), -1), ((0, 3570), -1), ((9000, 9000), -1)]
        run = driver.run("".join(f"pixel {x} {y}\n" for (x, y), _ in cases))
        self.assertEqual(run.pixels(), [value for _, value in cases])
        self.assertEqual(run.lines[1], "pixel 4994.9 3569 0")


def program(value, channel):
    return model.pack_program(value, channel)


def changes(**fields):
    """A step's effect on the state: top-level fields, `caption_X`, and `ballN_field`."""
    def apply(state):
        for key, value in fields.items():
            if key.startswith("caption_"):
                name, _, index = key[len("caption_"):].partition("_")
                if index:
                    state["captions"][name][int(index)] = value
                else:
                    state["captions"][name] = value
            elif key.startswith("ball"):
                number, _, field = key[len("ball"):].partition("_")
                state["balls"][int(number)][field] = value
            elif key.startswith("timer_"):
                state["timer"][key[len("timer_"):]] = value
            else:
                state[key] = value
    return apply


# Each step: the script line, the state fields it changes (every other field must stay), and
# the words it sends. Bar values worked by hand from the bar formulas and the laid-out sizes:
# tempo 300 - x/1455*300; key 12 - 24y/1812; offset 12 - 24y/1692; speeds 5 + 120x/W (W 1452);
# programs and volumes floor(127x/W) (W 1572 and 1332).
CONTROL_STEPS = [
    ("click Command1", changes(timer_enabled=True, caption_Command1="Stop", label2Visible=False), []),
    ("click Command1", changes(timer_enabled=False, caption_Command1="Start"), []),
    ("mousedown Picture12 1 0 0", changes(timer_interval=300), []),
    ("mousedown Picture12 2 727.5 30", changes(timer_interval=150), []),
    ("mousedown Picture12 4 1394 0", changes(timer_interval=13), []),  # 12.37 at the inner edge
    ("mousedown Picture5 1 0 0", changes(keyBarShift=12, caption_Text3="Trans = 0"), []),
    ("mousedown Picture5 2 100 906", changes(keyBarShift=0), []),
    ("mousedown Picture5 1 0 1751", changes(keyBarShift=-11), []),  # -11.19
    ("mousedown Picture6 1 0 846", changes(offsetBarShift=0, caption_Text3="Offset = 0"), []),
    ("mousedown Picture6 1 0 100", changes(offsetBarShift=11), []),  # 10.58
    ("click Command9", changes(), []),
    ("mousedown Picture7 1 726 0", changes(ball3_dx=65, ball3_dy=65, ball3_speedX=65,
                                           ball3_speedY=65, ball3_probeStepX=11,
                                           ball3_probeStepY=11), []),
    ("mousedown Picture7 1 30 0", changes(ball3_dx=7, ball3_dy=7, ball3_speedX=7, ball3_speedY=7,
                                          ball3_probeStepX=1, ball3_probeStepY=1), []),
    ("click Command6 3", changes(conductorMode=3), []),
    ("click Command6 4", changes(conductorMode=4), []),
    ("click Command6 0", changes(conductorMode=0), []),
    ("click option1 0", changes(currentScale=0, selectedScale=0), []),
    ("click option1 5", changes(currentScale=5, selectedScale=5), []),
    ("mousedown Picture2 1 1 726 0", changes(ball1_dx=65, ball1_dy=65, ball1_speedX=65,
                                             ball1_speedY=65, ball1_probeStepX=11,
                                             ball1_probeStepY=11), []),
    ("mousedown Picture2 0 2 0 100", changes(ball0_dx=5, ball0_dy=5, ball0_speedX=5,
                                             ball0_speedY=5, ball0_probeStepX=1,
                                             ball0_probeStepY=1), []),
    ("mousedown Inst 0 4 10 10", changes(caption_Inst_0="0"), [program(0, 1)]),
    ("mousedown Picture3 0 1 0 0", changes(), [program(0, 1)]),
    ("mousedown Picture3 2 1 1511 0", changes(caption_Inst_2="122"), [program(122, 3)]),
    ("mousedown Inst 1 2 0 0", changes(caption_Inst_1="1"), [program(1, 2)]),
    ("mousedown Inst 1 1 0 0", changes(caption_Inst_1="0"), [program(0, 2)]),
    ("mousedown Inst 1 1 0 0", changes(), [program(0, 2)]),  # stays at 0, sent again
    ("mousedown Inst 2 2 0 0", changes(caption_Inst_2="123"), [program(123, 3)]),
    ("mousedown Inst 2 3 0 0", changes(), [program(123, 3)]),  # other buttons change nothing
    *[("mousedown Inst 2 2 0 0", changes(caption_Inst_2=str(v)), [program(v, 3)])
      for v in (124, 125, 126, 127)],
    ("mousedown Inst 2 2 0 0", changes(), [program(127, 3)]),  # stays at 127, sent again
    ("mousedown Picture4 2 1 666 0", changes(ball2_volume=63, caption_vol_2="63"), []),
    ("mousedown vol 0 1 0 0", changes(ball0_fadeStep=1), []),
    ("mousedown vol 0 2 0 0", changes(ball0_fadeStep=-1), []),
    ("mousedown vol 1 4 0 0", changes(ball1_fadeStep=-1), []),
    ("mousedown Picture4 0 1 0 0", changes(ball0_volume=0, ball0_fadeStep=0, caption_vol_0="0"), []),
    ("click Command3 1", changes(ball1_solo=1, caption_Command3_1="Solo"), []),
    ("click Command3 1", changes(ball1_solo=0, caption_Command3_1="Poly"), []),
    ("click Command7 2", changes(ball2_chordMode=1, caption_Command7_2="Chord"), []),
    ("click Command7 2", changes(ball2_chordMode=0, caption_Command7_2="Note"), []),
    ("click Command7 0", changes(ball0_chordMode=1, caption_Command7_0="Chord"), []),
]


class Controls(unittest.TestCase):
    def test_each_control_changes_only_its_own_state(self):
        script = "dump\n" + "".join(f"{line}\ndump\n" for line, _, _ in CONTROL_STEPS)
        run = driver.run(script)
        self.assertEqual(run.status, 0, run.stderr)
        segments = run.segments()
        self.assertEqual(len(segments), len(CONTROL_STEPS) + 1)
        for k, (line, apply, words) in enumerate(CONTROL_STEPS, start=1):
            expected = copy.deepcopy(segments[k - 1][1])
            apply(expected)
            messages, state = segments[k]
            self.assertEqual(state, expected, line)
            self.assertEqual(messages, [(0, w) for w in words], line)

    def test_intro_label_pages_then_hidden_for_good(self):
        run = driver.run("click Label2\ndump\n" * 5)
        states = run.states()
        pages = [(s["introClicks"], s["label2Alignment"], s["label2FontPoints"],
                  s["label2Visible"]) for s in states]
        self.assertEqual(pages, [(1, "centre", 18.0, True), (2, "centre", 18.0, True),
                                 (3, "left", 13.8, True), (4, "left", 13.8, False),
                                 (4, "left", 13.8, False)])
        captions = [s["captions"]["Label2"] for s in states]
        self.assertTrue(captions[0].startswith("\r\r") and captions[0].endswith(" Presents"))
        self.assertEqual(captions[1], "\r\rZumbrel!")
        self.assertTrue(captions[2].startswith("Zumbrel! : A Sound Toy \r"))
        self.assertTrue(captions[2].endswith("\r\rRelease 1.5\rNow fixed for 32 bit win 9X"))
        self.assertEqual(captions[3], captions[2])  # hiding keeps the last page's caption

    def test_start_hides_the_intro_without_counting_a_click(self):
        state = driver.run("click Command1\nclick Label2\ndump\n").states()[0]
        self.assertEqual((state["label2Visible"], state["introClicks"]), (False, 0))
        self.assertTrue(state["captions"]["Label2"].startswith("Once upon a time"))


class Transport(unittest.TestCase):
    def tick_count(self, script):
        # A fade down takes one off voice 1's volume (90 at start) on every tick.
        run = driver.run("mousedown vol 0 1 0 0\n" + script + "dump\n")
        return 90 - run.states()[-1]["balls"][0]["volume"]

    def test_ticks_follow_the_virtual_timer(self):
        cases = [
            ("wait 1000\n", 0),                                    # stopped: nothing moves
            ("click Command1\nwait 49\n", 0),                      # first tick one interval on
            ("click Command1\nwait 50\n", 1),
            ("click Command1\nwait 260\n", 5),
            ("click Command1\nwait 120\nclick Command1\nwait 500\n", 2),  # Stop freezes
            ("click Command1\nwait 120\nclick Command1\nwait 10\nclick Command1\nwait 50\n", 3),
            ("click Command1\nwait 30\nmousedown Picture12 1 727.5 0\nwait 149\n", 0),
            ("click Command1\nwait 30\nmousedown Picture12 1 727.5 0\nwait 150\n", 1),
            ("mousedown Picture12 1 0 0\nclick Command1\nticks 4\n", 4),
            ("click Command1\nticks 3\nwait 49\n", 3),
        ]
        for script, ticks in cases:
            with self.subTest(script=script):
                self.assertEqual(self.tick_count(script), ticks)

    def test_messages_carry_the_virtual_time_of_their_handler(self):
        run = driver.run("wait 75\nmousedown Inst 0 2 0 0\nmousedown Picture12 1 0 0\n"
                         "click Command1\nticks 2\nmousedown Inst 1 2 0 0\n")
        # The second program change comes after two 300 ms ticks from 75 ms.
        self.assertEqual(run.midi(), [(75, program(1, 1)), (675, program(1, 2))])


if __name__ == "__main__":
    unittest.main()
