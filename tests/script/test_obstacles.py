"""Obstacle tools seen through PNG images and pixel reads: blocks, erase boxes, Seed, Border
and Clear, before and after the first tick has made the fill state transparent."""

import unittest

import driver
import toy_model as model

START_DRAWS = 8  # two per ball at start-up
BLOCK_DRAWS, ERASE_DRAWS = 22, 4
CORNER = (4750.0, 3350.0)  # outside the intro label, which covers x < 4572 and y < 3252
MIDDLE_RIGHT = (4800.0, 1800.0)  # beside the label, away from Border's two rows


def region_of(point):
    """Pixels within 300 twips of a point, clipped to the raster."""
    x, y = point
    return [(px, py)
            for py in range(max(model.to_pixel(y - 320), 0),
                            min(model.to_pixel(y + 320), model.RASTER_HEIGHT - 1) + 1)
            for px in range(max(model.to_pixel(x - 320), 0),
                            min(model.to_pixel(x + 320), model.RASTER_WIDTH - 1) + 1)]


class Obstacles(unittest.TestCase):
    def images(self, script, count):
        scratch = driver.Scratch()
        try:
            names = [f"field{k}.png" for k in range(count)]
            for name in names:
                script = script.replace("PNG", f"png {name}", 1)
            run = scratch.run(script)
            self.assertEqual(run.status, 0, run.stderr)
            return [model.read_png(run.path(name)) for name in names]
        finally:
            scratch.close()

    def assertRegionEqual(self, image, raster, point, message):
        _, _, rows = image
        differences = [(px, py, rows[py][px], raster.get(px, py)) for px, py in region_of(point)
                       if rows[py][px] != raster.get(px, py)]
        self.assertEqual(differences[:5], [], message)

    def test_blocks_and_erase_boxes_before_and_after_the_first_tick(self):
        # Before the first tick every box also paints its inside black; after it only outlines.
        x, y = CORNER
        press = f"mousedown Picture1 1 {x} {y}\n"
        erase = f"mousedown Picture1 2 {x} {y}\n"
        images = self.images(press + "PNG\n" + "click Command1\nwait 50\nclick Command1\n" +
                             press + "PNG\n" + erase + "PNG\n", 3)
        width, height, _ = images[0]
        self.assertEqual((width, height), (model.RASTER_WIDTH, model.RASTER_HEIGHT))

        draws = model.RandomSequence().skip(START_DRAWS)
        raster = model.Raster()
        model.draw_block(raster, x, y, draws, solid_black_inside=True)
        self.assertRegionEqual(images[0], raster, CORNER, "block before the first tick")
        model.draw_block(raster, x, y, draws, solid_black_inside=False)
        self.assertRegionEqual(images[1], raster, CORNER, "block laid over the first")
        model.draw_erase_box(raster, x, y, draws, solid_black_inside=False)
        self.assertRegionEqual(images[2], raster, CORNER, "erase outline after the first tick")
        self.assertTrue(any(raster.get(px, py) for px, py in region_of(CORNER)))

    def test_erase_box_before_the_first_tick_clears_its_rectangle(self):
        x, y = CORNER
        images = self.images(f"mousedown Picture1 1 {x} {y}\nmousedown Picture1 4 {x} {y}\nPNG\n", 1)
        draws = model.RandomSequence().skip(START_DRAWS)
        raster = model.Raster()
        model.draw_block(raster, x, y, draws, solid_black_inside=True)
        model.draw_erase_box(raster, x, y, draws, solid_black_inside=True)
        self.assertRegionEqual(images[0], raster, CORNER, "erase box on the block")

    def test_tools_take_their_numbers_of_draws(self):
        # A block drawn after each tool shows how many numbers the tool took: Seed 240,
        # Border 24 for each of its 34 blocks, Clear and presses on the intro label none.
        x, y = MIDDLE_RIGHT
        cases = [("", 0), ("click Command8\n", 240), ("click Command4\n", 34 * 24),
                 ("click Command2\n", 0), ("mousedown Picture1 1 2000 2000\n", 0),
                 ("mousedown Picture1 2 4900 100\n", ERASE_DRAWS),
                 ("mousedown Picture1 1 100 3400\n", BLOCK_DRAWS)]
        for setup, used in cases:
            with self.subTest(setup=setup):
                image = self.images(setup + "click Command2\n"
                                    f"mousedown Picture1 1 {x} {y}\nPNG\n", 1)[0]
                raster = model.Raster()
                model.draw_block(raster, x, y, model.RandomSequence().skip(START_DRAWS + used),
                                 solid_black_inside=True)
                self.assertRegionEqual(image, raster, MIDDLE_RIGHT, setup)

    def test_seed_border_and_clear(self):
        seed, border, cleared = self.images(
            "click Command8\nPNG\nclick Command2\nclick Command4\nPNG\nclick Command2\nPNG\n", 3)
        for name, (_, _, rows) in (("seed", seed), ("border", border)):
            lit = [c for row in rows for c in row if c != 0]
            self.assertGreater(len(lit), 500, name)
            for colour in lit:  # every ring component lies in 55..255
                self.assertTrue(all(55 <= (colour >> s) & 0xFF for s in (0, 8, 16)), hex(colour))
        # Border's rows: centres 500 to 1000 twips from the top or bottom edge, blocks reach 300
        # beyond them, so nothing lies above y 200 or between y 1300 and 2324.
        _, _, rows = border
        lit_rows = {py for py, row in enumerate(rows) if any(row)}
        self.assertFalse(lit_rows & set(range(0, model.to_pixel(200))))
        self.assertFalse(lit_rows & set(range(model.to_pixel(1300) + 1, model.to_pixel(2324))))
        self.assertTrue(lit_rows & set(range(model.to_pixel(500), model.to_pixel(1000))))
        self.assertTrue(lit_rows & set(range(model.to_pixel(2624), model.to_pixel(3124))))
        self.assertFalse(any(any(row) for row in cleared[2]))

    def test_a_block_in_the_path_turns_the_ball(self):
        # After one tick voice 1 moves right; a block is placed (its corners worked out from
        # the random sequence) so that its outer ring's left side stands 20 twips beyond the
        # disc, across the ball's centre line. The next tick turns the ball and plays; without
        # the block the ball goes on (its first turn comes at the wall, 33 ticks later).
        first = driver.run("click Command1\nwait 50\nclick Command1\ndump\n").states()[0]
        ball = first["balls"][0]
        draws = model.RandomSequence().skip(START_DRAWS)
        reach = draws.next() * 300.0
        cx, cy = ball["x"] + ball["radius"] + 20 + reach, float(ball["y"])
        x1 = model.box_corners(cx, cy, model.RandomSequence().skip(START_DRAWS))[0]
        self.assertLessEqual(abs(x1 - (ball["x"] + 70)), 1)

        then = "click Command1\nwait 50\ndump\n"
        with_block = driver.run("click Command1\nwait 50\nclick Command1\n"
                                f"mousedown Picture1 1 {cx} {cy}\n" + then)
        without = driver.run("click Command1\nwait 50\nclick Command1\n" + then)
        self.assertEqual(with_block.states()[0]["balls"][0]["signX"], -1)
        self.assertEqual(without.states()[0]["balls"][0]["signX"], 1)
        self.assertIn(0x91, [w & 0xFF for t, w in with_block.midi() if t == 100])
        self.assertNotIn(0x91, [w & 0xFF for t, w in without.midi() if t == 100])

    def test_pixel_reads_see_the_balls_drawn_last(self):
        # The conductor is drawn last in a tick, so its centre reads white; Clear paints over
        # every ball until the next tick draws them again.
        run = driver.run("click Command1\nwait 50\nclick Command1\ndump\n")
        conductor = run.states()[0]["balls"][3]
        at = f"pixel {conductor['x']} {conductor['y']}\n"
        reads = driver.run("click Command1\nwait 50\nclick Command1\n" + at +
                           "click Command2\n" + at + "click Command1\nwait 50\n").pixels()
        self.assertEqual(reads, [0xFFFFFF, 0])


if __name__ == "__main__":
    unittest.main()
