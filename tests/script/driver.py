"""Runs zumbrel-script in a scratch folder holding a copy of the data files and parses its output."""

import json
import os
import shutil
import subprocess
import tempfile

EXECUTABLE = os.environ.get("ZUMBREL_SCRIPT", "zumbrel-script")
DATA_DIR = os.environ.get("ZUMBREL_DATA_DIR", "data")


class Run:
    def __init__(self, completed, folder):
        self.status = completed.returncode
        self.stdout = completed.stdout
        self.stderr = completed.stderr
        self.folder = folder
        self.lines = completed.stdout.splitlines()

    def midi(self):
        """(time, word) of every midi line, in order."""
        return [(int(t), int(word, 16)) for _, t, word in
                (line.split() for line in self.lines if line.startswith("midi "))]

    def states(self):
        return [json.loads(line[len("state "):]) for line in self.lines if line.startswith("state ")]

    def pixels(self):
        return [int(line.split()[3]) for line in self.lines if line.startswith("pixel ")]

    def segments(self):
        """Pairs (midi lines since the previous state, state) in output order."""
        result, pending = [], []
        for line in self.lines:
            if line.startswith("state "):
                result.append((pending, json.loads(line[len("state "):])))
                pending = []
            elif line.startswith("midi "):
                _, t, word = line.split()
                pending.append((int(t), int(word, 16)))
        return result

    def path(self, name):
        return os.path.join(self.folder, name)


class Scratch:
    """A scratch folder with scales.dat and chords.dat, kept until close()."""

    def __init__(self, copy_data=True):
        self._dir = tempfile.TemporaryDirectory(prefix="zumbrel-script-")
        self.folder = self._dir.name
        if copy_data:
            for name in ("scales.dat", "chords.dat"):
                shutil.copy(os.path.join(DATA_DIR, name), self.folder)

    def write(self, name, text):
        with open(os.path.join(self.folder, name), "w") as f:
            f.write(text)

    def run(self, script, *args, script_file=None, timeout=120, executable=EXECUTABLE, env=None):
        command = [executable, *args]
        if script_file is not None:
            self.write(script_file, script)
            command.insert(1, script_file)
            script = ""
        completed = subprocess.run(command, input=script, cwd=self.folder, capture_output=True,
                                   text=True, timeout=timeout, env=env)
        return Run(completed, self.folder)

    def close(self):
        self._dir.cleanup()


def run(script, *args, **kwargs):
    scratch = Scratch()
    try:
        return scratch.run(script, *args, **kwargs)
    finally:
        scratch.close()


def tick_lines(count):
    return "ticks 1\ndump\n" * count
