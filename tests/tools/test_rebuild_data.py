#!/usr/bin/env python3
"""Offline checks of the converters in tools/rebuild-data, on small fixtures.

The end-to-end check against the real packages is the CTest test
rebuild_data_matches_shipped (label "network").
"""

import importlib.machinery
import importlib.util
import os
import tempfile
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FIXTURES = os.path.join(REPO, "tests", "fixtures", "data")


def load_tool():
    path = os.path.join(REPO, "tools", "rebuild-data")
    loader = importlib.machinery.SourceFileLoader("rebuild_data", path)
    module_spec = importlib.util.spec_from_loader("rebuild_data", loader)
    module = importlib.util.module_from_spec(module_spec)
    loader.exec_module(module)
    return module


tool = load_tool()


class TempFiles(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def write(self, name, text):
        path = os.path.join(self.dir.name, name)
        with open(path, "w", encoding="ascii") as f:
            f.write(text)
        return path


class DecimalENotation(unittest.TestCase):
    def test_digits_come_from_the_decimal_text(self):
        # (text, expected): the first two would print ...0001E-08 / ...79999E-08
        # through their nearest doubles.
        cases = [
            ("6.8532347563e-8", " 6.853234756300000E-08"),
            ("-6.21012128528e-8", "-6.210121285280000E-08"),
            ("-0.000484165371736", "-4.841653717360000E-04"),
            ("0", " 0.000000000000000E+00"),
            ("-0", " 0.000000000000000E+00"),
            ("2.43914352398e-6", " 2.439143523980000E-06"),
            ("123456", " 1.234560000000000E+05"),
            # 17 digits: rounds half-even, carrying into the exponent.
            ("9.9999999999999995e-5", " 1.000000000000000E-04"),
            ("1.2345678901234565", " 1.234567890123456E+00"),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(tool.decimal_e(text, 15, 22), expected)


class LeapSeconds(TempFiles):
    def test_excerpt_gives_fixed_columns(self):
        built = tool.build_leap(os.path.join(FIXTURES, "leap-seconds-excerpt.list"))
        self.assertEqual(built.decode(),
                         " 1972 1 1  10\n"
                         " 1972 7 1  11\n"
                         " 2017 1 1  37\n")

    def test_step_that_does_not_fit_the_columns_is_rejected(self):
        # 3715804800 s = 2017-10-01 (MJD 58027); 3723753600 s = 2018-01-01 (MJD 58119).
        cases = [("3715804800\t38\n", "2017-10-01"),
                 ("3723753600\t100\n", "100 s")]
        for text, message in cases:
            with self.subTest(message=message), self.assertRaisesRegex(tool.SourceError,
                                                                       message):
                tool.build_leap(self.write("leap", text))

    def test_step_not_at_midnight_is_rejected(self):
        path = self.write("leap", "2272060801\t10\t# 1 Jan 1972 + 1 s\n")
        with self.assertRaisesRegex(tool.SourceError, "0h UTC"):
            tool.build_leap(path)

    def test_unreadable_or_empty_list_is_rejected(self):
        for text in ["2272060800 ten\n", "# only comments\n"]:
            with self.subTest(text=text), self.assertRaises(tool.SourceError):
                tool.build_leap(self.write("leap", text))


class EarthOrientation(TempFiles):
    def test_keeps_header_and_the_named_days_only(self):
        source = os.path.join(FIXTURES, "eopc04-excerpt")
        built = tool.build_eop(source).decode().splitlines()
        with open(source, encoding="ascii") as f:
            lines = f.read().splitlines()
        self.assertEqual(built[:14], lines[:14])
        self.assertTrue(built[7].strip().startswith("FORMAT("))
        self.assertEqual([line[13:19] for line in built[14:]],
                         [" 57754", " 57755", " 60060"])
        self.assertEqual(built[14], lines[15])

    def test_source_without_format_line_or_first_day_is_rejected(self):
        row = "2017   1   2  57755   0.080234   0.263612   0.5901980\n"
        cases = [("header\n" + row, "FORMAT"),
                 ("  FORMAT(3(I4),I7)\n" + row, "57754")]
        for text, message in cases:
            with self.subTest(message=message), self.assertRaisesRegex(tool.SourceError,
                                                                       message):
                tool.build_eop(self.write("c04", text))


class Nutation(TempFiles):
    def test_twenty_terms_scaled_to_arcseconds(self):
        # Row k: amplitudes in 0.0001 arcsecond; row 21 must be left out.
        rows = ["[0, 0, 0, 0, 1, -171996, -174.2, 92025, 8.9]"]
        rows += [f"[0, 0, 0, 0, {k}, {k}, -0.1, -{k}, 0]" for k in range(2, 22)]
        path = self.write("iau1980.js", "exports.IAU_1980 = [\n    "
                          + ",\n    ".join(rows) + "\n];\n")
        lines = tool.build_nutation(path).decode().splitlines()
        self.assertEqual(len(lines), 4)
        fields = [line.split(" ") for line in lines]
        self.assertEqual([len(f) for f in fields], [20] * 4)
        self.assertEqual([f[0] for f in fields], ["-17.19960", "-0.01742", "9.20250", "0.00089"])
        self.assertEqual([f[19] for f in fields], ["0.00200", "-0.00001", "-0.00200", "0.00000"])

    def test_short_table_is_rejected(self):
        path = self.write("iau1980.js", "exports.IAU_1980 = [\n[0, 0, 0, 0, 1, 1, 1, 1, 1]\n];\n")
        with self.assertRaisesRegex(tool.SourceError, "only 1 nutation terms"):
            tool.build_nutation(path)


class Gravity(TempFiles):
    def table(self, skip=None):
        # Written from degree 70 down, so the output order must come from the tool.
        rows = []
        for n in range(70, 1, -1):
            for m in range(n, -1, -1):
                if (n, m) != skip:
                    rows.append(f"[{n}, {m}, {n}.{m:02d}e-7, {'0' if m == 0 else f'-{m}e-9'}]")
        return self.write("egm96.js", "var EGM_96_NORMALIZED = [\n    "
                          + ",\n    ".join(rows) + "\n];\nexports.X = [];\n")

    def test_degree_two_to_fifty_in_order(self):
        lines = tool.build_gravity(self.table()).decode().splitlines()
        self.assertEqual(len(lines), 1323)  # (2+...+50) + 49 orders m = 0
        self.assertEqual(lines[0], "  2   0  2.000000000000000E-07  0.000000000000000E+00")
        self.assertEqual(lines[2], "  2   2  2.020000000000000E-07 -2.000000000000000E-09")
        self.assertEqual(lines[-1], " 50  50  5.050000000000000E-06 -5.000000000000000E-08")

    def test_missing_coefficient_is_rejected(self):
        with self.assertRaisesRegex(tool.SourceError, "n=37 m=5"):
            tool.build_gravity(self.table(skip=(37, 5)))

    def test_malformed_row_is_rejected(self):
        path = self.write("egm96.js", "EGM_96_NORMALIZED = [\n[2, 0, x, 0]\n];\n")
        with self.assertRaisesRegex(tool.SourceError, "bad row"):
            tool.build_gravity(path)


class EphemerisTitles(unittest.TestCase):
    def test_calendar_text_of_de405_span(self):
        # JD 2436912.5 = 1959-12-10 0h and JD 2473488.5 = 2060-01-30 0h; 2451544.5 = 2000-01-01.
        cases = [(2436912.5, "1959 DEC 10 00:00:00"),
                 (2473488.5, "2060 JAN 30 00:00:00"),
                 (2451544.5, "2000 JAN 01 00:00:00")]
        for jd, expected in cases:
            with self.subTest(jd=jd):
                self.assertEqual(tool.calendar_text(jd), expected)
        with self.assertRaises(tool.SourceError):
            tool.calendar_text(2451545.0)


if __name__ == "__main__":
    unittest.main()
