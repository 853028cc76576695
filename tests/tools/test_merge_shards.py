#!/usr/bin/env python3
"""Checks of tools/merge-shards: a set of shard files joins into the file
the whole run would write, lines in record order after the header; a set
that is incomplete, of two splits, with another header, a record twice, a
record in the wrong shard or a line without its position is refused with
status 1 and nothing written; --remove deletes only what was joined."""

import os
import subprocess
import sys
import tempfile
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL = os.path.join(REPO, "tools", "merge-shards")

HEADER = "# states at epoch in TEME: catalogue number, ...\n"
# The whole run's file: the header, then one line per record that has one
# (record 4 has none, as a set whose initialisation failed).
WHOLE_LINES = {0: "  00005 a\n", 1: "  04632 b\n", 2: "  06251 c\n", 3: "  20413 d\n", 5: "  20413 e\n",
               6: "  28057 f\n"}
WHOLE = HEADER + "".join(WHOLE_LINES[p] for p in sorted(WHOLE_LINES))


def shard_text(index, count, header=HEADER, lines=None):
    lines = WHOLE_LINES if lines is None else lines
    return header + "".join(f"{p}\t{lines[p]}" for p in sorted(lines) if p % count == index)


def run(folder, *options):
    return subprocess.run([sys.executable, TOOL, *options, folder], capture_output=True, text=True)


class MergeShardsTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.folder = self.scratch.name

    def tearDown(self):
        self.scratch.cleanup()

    def write(self, name, text):
        with open(os.path.join(self.folder, name), "w", encoding="ascii") as f:
            f.write(text)

    def read(self, name):
        with open(os.path.join(self.folder, name), encoding="ascii") as f:
            return f.read()

    def test_shards_join_into_the_whole_file(self):
        for count in (1, 3, 7):
            with self.subTest(count=count):
                for name in os.listdir(self.folder):
                    os.remove(os.path.join(self.folder, name))
                # Shard files in the opposite order of their names on disk do not matter.
                for index in reversed(range(count)):
                    self.write(f"TLEPV0.shard-{index}-of-{count}.txt", shard_text(index, count))
                result = run(self.folder)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(self.read("TLEPV0.txt"), WHOLE)
                self.assertIn(f"joined from {count} shard files (6 records)", result.stdout)
                # Kept without --remove.
                self.assertEqual(len([n for n in os.listdir(self.folder) if ".shard-" in n]), count)

    def test_remove_deletes_the_joined_shard_files_only(self):
        for index in range(2):
            self.write(f"TLEkpl0.shard-{index}-of-2.txt", shard_text(index, 2, header=""))
        self.write("Eph_00005.txt", "an object's own file\n")
        result = run(self.folder, "--remove")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(os.listdir(self.folder)), ["Eph_00005.txt", "TLEkpl0.txt"])
        self.assertEqual(self.read("TLEkpl0.txt"), WHOLE[len(HEADER):])

    def test_nothing_to_join_is_no_error(self):
        self.write("TLEPV0.txt", WHOLE)
        result = run(self.folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("no shard files", result.stdout)
        self.assertEqual(self.read("TLEPV0.txt"), WHOLE)

    def test_sets_that_cannot_be_joined_are_refused(self):
        other_lines = dict(WHOLE_LINES)
        other_lines[3] = "  20413 changed\n"
        cases = [
            ("a shard missing", {0: shard_text(0, 3), 2: shard_text(2, 3)}, 3, "1 of 3 shard files missing (shards 1)"),
            ("two splits", {(0, 2): shard_text(0, 2), (1, 2): shard_text(1, 2), (0, 3): shard_text(0, 3)}, None,
             "shard files of several splits (2, 3 shards)"),
            ("another header", {0: shard_text(0, 2), 1: shard_text(1, 2, header="# states at epoch in J2000\n")}, 2,
             "has another header"),
            ("a record in the wrong shard", {0: shard_text(0, 2) + "3\t  20413 d\n", 1: shard_text(1, 2)}, 2,
             "record 3 does not belong to shard 0 of 2"),
            ("a record twice", {0: shard_text(0, 2) + "0\t  00005 a\n", 1: shard_text(1, 2)}, 2, "record 0 twice"),
            ("a line without its position", {0: shard_text(0, 2) + "  00005 a\n", 1: shard_text(1, 2)}, 2,
             "no record position and tab"),
            ("a cut last line", {0: shard_text(0, 2)[:-1], 1: shard_text(1, 2)}, 2, "the last line is cut"),
        ]
        for name, files, count, message in cases:
            with self.subTest(name):
                for existing in os.listdir(self.folder):
                    os.remove(os.path.join(self.folder, existing))
                for key, text in files.items():
                    index, n = key if isinstance(key, tuple) else (key, count)
                    self.write(f"TLEPV0.shard-{index}-of-{n}.txt", text)
                result = run(self.folder)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.folder, "TLEPV0.txt")))
                self.assertFalse(os.path.exists(os.path.join(self.folder, "TLEPV0.txt.part")))

    def test_a_folder_that_is_not_there_is_a_usage_error(self):
        result = run(os.path.join(self.folder, "missing"))
        self.assertEqual(result.returncode, 2)


if __name__ == "__main__":
    unittest.main()
