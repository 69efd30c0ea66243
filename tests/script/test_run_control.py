"""Silence, Bye bye, script errors and bad data files."""

import os
import shutil
import unittest

import driver
import toy_model as model


def silence_words():
    """The note-off sweep (channel values 1 to 16, notes 0 to 120, velocity 0), then All Notes
    Off (controller 123) and All Sound Off (controller 120) on channels 0 to 15."""
    sweep = [model.pack_note(n, c, 0, True) for c in range(1, 17) for n in range(121)]
    controllers = [0xB0 + c + controller * 256 for c in range(16) for controller in (123, 120)]
    return sweep + controllers


class Silence(unittest.TestCase):
    def test_silence_sends_the_sweep_at_the_current_time(self):
        run = driver.run("wait 40\nclick Command5\ndump\n")
        words = [w for _, w in run.midi()]
        self.assertEqual(words, silence_words())
        self.assertEqual(len(words), 1936 + 32)
        self.assertEqual([words[0], words[120], words[121], words[1935]],
                         [0x00000081, 0x00007881, 0x00000082, 0x00007890])
        self.assertEqual({t for t, _ in run.midi()}, {40})
        self.assertEqual(len(run.states()), 1)

    def test_bye_bye_sends_the_sweep_and_ends_before_later_lines(self):
        for setup in ("", "click Command1\nwait 120\n"):
            with self.subTest(setup=setup):
                run = driver.run(setup + "click Command10\ndump\nnonsense here\n")
                self.assertEqual(run.status, 0, run.stderr)
                self.assertEqual(run.stderr, "")
                self.assertEqual([w for _, w in run.midi()[-1968:]], silence_words())
                self.assertEqual(run.states(), [])
                self.assertTrue(all(line.startswith("midi ") for line in run.lines))


class ScriptErrors(unittest.TestCase):
    CASES = [
        # script, failing line, part of the message
        ("dump\nfly away\n", 2, "unknown command"),
        ("# comment\n\nclick Command11\n", 3, "wrong control name"),
        ("click Command3 3\n", 1, "wrong index"),
        ("click option1\n", 1, "wrong index"),
        ("click Command2 0\n", 1, "wrong index"),
        ("mousedown vol 1 x 0 0\n", 1, "malformed number"),
        ("wait 10\nwait ten\n", 2, "malformed number"),
        ("ticks 1.5\n", 1, "malformed number"),
        ("ticks 3\n", 1, "timer is disabled"),
        ("click Command1\nticks 2\nclick Command1\nticks 1\n", 4, "timer is disabled"),
        ("png no/such/folder/field.png\n", 1, "cannot write PNG file"),
    ]

    def test_a_bad_line_stops_the_run_with_its_number(self):
        for script, line, message in self.CASES:
            with self.subTest(script=script):
                run = driver.run(script)
                self.assertEqual(run.status, 2)
                self.assertTrue(run.stderr.startswith(f"line {line}: "), run.stderr)
                self.assertIn(message, run.stderr)

    def test_lines_before_the_error_have_run(self):
        run = driver.run("mousedown Inst 0 2 0 0\ndump\nbogus\ndump\n")
        self.assertEqual(run.status, 2)
        self.assertEqual(len(run.midi()), 1)
        self.assertEqual(len(run.states()), 1)

    def test_script_file_and_standard_input_run_alike(self):
        scratch = driver.Scratch()
        try:
            script = "click Command1\nticks 5\ndump\n"
            from_file = scratch.run(script, script_file="scene.txt")
            from_dash = scratch.run(script, "-")
            self.assertEqual(from_file.status, 0, from_file.stderr)
            self.assertEqual(from_file.stdout, driver.run(script).stdout)
            self.assertEqual(from_dash.stdout, from_file.stdout)
            missing = scratch.run("", "absent.txt")
            self.assertEqual(missing.status, 2)
            self.assertIn("absent.txt", missing.stderr)
        finally:
            scratch.close()


class DataFiles(unittest.TestCase):
    def run_with(self, change):
        scratch = driver.Scratch()
        try:
            change(scratch.folder)
            # A copy outside the build tree, with no data installed beside it, has no other
            # folder to fall back on.
            program = os.path.join(scratch.folder, "bin", "zumbrel-script")
            os.mkdir(os.path.dirname(program))
            shutil.copy(driver.EXECUTABLE, program)
            return scratch.run("dump\n", executable=program)
        finally:
            scratch.close()

    def test_bad_data_file_ends_start_up_with_status_1(self):
        def remove(name):
            return lambda folder: os.remove(os.path.join(folder, name))

        def cut(name, records):
            def change(folder):
                items = model.read_items(os.path.join(folder, name))
                with open(os.path.join(folder, name), "w") as f:
                    f.write(",".join(items[: records * 14]) + "\n")
            return change

        cases = [("scales.dat", remove("scales.dat")), ("chords.dat", remove("chords.dat")),
                 ("scales.dat", cut("scales.dat", 4)), ("chords.dat", cut("chords.dat", 19))]
        for name, change in cases:
            with self.subTest(name=name):
                run = self.run_with(change)
                self.assertEqual(run.status, 1)
                self.assertEqual(run.stdout, "")
                self.assertIn(name, run.stderr)

    def test_records_spread_over_lines_load_alike(self):
        def one_item_a_line(folder):
            path = os.path.join(folder, "scales.dat")
            items = model.read_items(path)
            with open(path, "w") as f:
                f.write("\n".join(items) + "\n")
        self.assertEqual(self.run_with(one_item_a_line).stdout, driver.run("dump\n").stdout)


if __name__ == "__main__":
    unittest.main()
