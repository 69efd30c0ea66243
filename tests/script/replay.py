"""Checks one tick of the driver's output against the toy's rules, from the states before and
after it and the MIDI words sent during it."""

import copy

import toy_model as model

RASTER_RIGHT = model.RASTER_WIDTH * model.TWIPS_PER_PIXEL  # first twip outside: 4995
RASTER_BOTTOM = model.RASTER_HEIGHT * model.TWIPS_PER_PIXEL  # 3570


def farthest_probe(speed, stride):
    i, last = 2, None
    while i <= speed:
        last, i = i, i + stride
    return last


def wall_ahead(ball, axis):
    """Whether the farthest probe point of the axis lies outside the raster: an edge is a wall."""
    if axis == "x":
        reach = farthest_probe(ball["speedX"], ball["probeStepX"])
        centre, sign, limit = ball["x"], ball["signX"], RASTER_RIGHT
    else:
        reach = farthest_probe(ball["speedY"], ball["probeStepY"])
        centre, sign, limit = ball["y"], ball["signY"], RASTER_BOTTOM
    if reach is None:
        return False
    point = centre + (reach + ball["radius"]) * sign
    return point < 0 or point >= limit


class Coverage:
    """What the checked ticks went through, so a scenario can show that it met each case."""

    def __init__(self):
        self.counts = {}

    def add(self, name):
        self.counts[name] = self.counts.get(name, 0) + 1

    def __getitem__(self, name):
        return self.counts.get(name, 0)


def check_ball_motion(test, before, after, label):
    reversed_x = after["signX"] != before["signX"]
    reversed_y = after["signY"] != before["signY"]
    test.assertEqual(after["dx"], -before["dx"] if reversed_x else before["dx"], label)
    test.assertEqual(after["dy"], -before["dy"] if reversed_y else before["dy"], label)
    test.assertEqual(after["x"], before["x"] + after["dx"], label)
    test.assertEqual(after["y"], before["y"] + after["dy"], label)
    for axis, reversed_ in (("x", reversed_x), ("y", reversed_y)):
        if wall_ahead(before, axis):
            test.assertTrue(reversed_, f"{label}: the wall ahead on {axis} must turn the ball")
    return reversed_x, reversed_y


def expected_voice(before, reversed_x, reversed_y, music, scales, chords, coverage):
    """Words the voice sends in the tick, its lastNote, volume and fade after it."""
    words, last_note = [], before["lastNote"]
    for hit, sign_y in ((reversed_x, before["signY"]), (reversed_y, -before["signY"])):
        if hit:
            sent, last_note = model.bounce_messages(before, sign_y, last_note, music, scales,
                                                    chords)
            words += sent
            coverage.add("chord" if before["chordMode"] else "note")
            if before["solo"] == 1:
                coverage.add("solo release")
    volume, fade = before["volume"], before["fadeStep"]
    if fade != 0:
        volume -= fade
        if volume < 0:
            fade, volume = 0, 0
        if volume > 126:
            fade, volume = 0, 127
        coverage.add("fade")
    return words, last_note, volume, fade


def apply_conductor_hits(state, ball, reversed_x, reversed_y, coverage):
    """The shared state after the conductor's hits, horizontal first."""
    expected = copy.deepcopy(state)
    mode = state["conductorMode"]
    captions = expected["captions"]

    def set_offset(v):
        expected["pitchOffset"] = v
        captions["off"] = str(v)

    def set_key(v):
        expected["keyShift"] = v
        captions["trans"] = str(v)

    def select(scale):
        expected["currentScale"] = scale
        expected["selectedScale"] = scale

    for axis, hit in (("horizontal", reversed_x), ("vertical", reversed_y)):
        if not hit:
            continue
        coverage.add(f"conductor {axis}")
        v = model.height_value(ball["y"])
        if mode == 1:
            set_offset(v)
        elif mode == 2:
            expected["keyShift"] = v
            if axis == "horizontal":
                set_offset(v)
            captions["trans"] = str(v)
        elif mode == 3:
            set_offset(v)
            select(ball["x"] % 5 + 1)
        elif mode == 4:
            if axis == "horizontal":
                set_offset(v)
                select(model.round_half_even(ball["x"] / model.PLAYFIELD_WIDTH * 5))
            else:
                set_key(v)
    return expected


def check_tick(test, before, after, messages, scales, chords, coverage, tick_time):
    """Checks the tick that led from `before` to `after`; `messages` are its (time, word) pairs."""
    music = model.Music(before)
    expected_words = []
    for number in range(3):
        old, new = before["balls"][number], after["balls"][number]
        label = f"tick at {tick_time} ms, voice {number + 1}"
        reversed_x, reversed_y = check_ball_motion(test, old, new, label)
        words, last_note, volume, fade = expected_voice(old, reversed_x, reversed_y, music,
                                                        scales, chords, coverage)
        expected_words += words
        test.assertEqual(new["lastNote"], last_note, label)
        test.assertEqual((new["volume"], new["fadeStep"]), (volume, fade), label)
        if old["fadeStep"] != 0:
            test.assertEqual(after["captions"]["vol"][number], str(volume), label)
    test.assertEqual([hex(w) for _, w in messages], [hex(w) for w in expected_words],
                     f"messages of the tick at {tick_time} ms")
    test.assertTrue(all(t == tick_time for t, _ in messages), "messages carry the tick's time")

    old_conductor, new_conductor = before["balls"][3], after["balls"][3]
    reversed_x, reversed_y = check_ball_motion(test, old_conductor, new_conductor,
                                               f"tick at {tick_time} ms, conductor")
    expected = apply_conductor_hits(before, old_conductor, reversed_x, reversed_y, coverage)
    for key in ("currentScale", "keyShift", "pitchOffset", "selectedScale"):
        test.assertEqual(after[key], expected[key], f"{key} after the tick at {tick_time} ms")
    for caption in ("off", "trans"):
        test.assertEqual(after["captions"][caption], expected["captions"][caption])
    # Every tick ends with the conductor drawn, which leaves the fill transparent and white.
    test.assertEqual((after["fillStyle"], after["fillColour"]), (1, 0xFFFFFF))


def check_ticks(test, segments, first_tick_time, interval, scales, chords):
    """Checks consecutive one-tick segments; returns the coverage."""
    coverage = Coverage()
    for k in range(1, len(segments)):
        messages, after = segments[k]
        check_tick(test, segments[k - 1][1], after, messages, scales, chords, coverage,
                   first_tick_time + (k - 1) * interval)
    return coverage
