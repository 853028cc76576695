#!/usr/bin/env python3
"""Checks of tools/plot-ephemeris: layout recognition, element conversions
(round trip, and the vis-viva energy as an independent invariant), the OEM
and tle_prediction readers, the calendar (against Python's datetime), the
ground track cut at the date line, and that a PNG comes out of each of the
four layouts."""

import datetime
import importlib.machinery
import importlib.util
import math
import os
import tempfile
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def load_tool():
    path = os.path.join(REPO, "tools", "plot-ephemeris")
    loader = importlib.machinery.SourceFileLoader("plot_ephemeris", path)
    module_spec = importlib.util.spec_from_loader("plot_ephemeris", loader)
    module = importlib.util.module_from_spec(module_spec)
    loader.exec_module(module)
    return module


tool = load_tool()
ELEMENTS = [(6878.137, 0.001, 97.4, 120.0, 90.0, m) for m in range(0, 360, 30)]


def write(directory, name, text):
    path = os.path.join(directory, name)
    with open(path, "w", encoding="ascii") as handle:
        handle.write(text)
    return path


class PlotEphemerisTest(unittest.TestCase):
    def test_element_round_trip_and_vis_viva(self):
        for a, e, i, raan, w, m in ELEMENTS:
            r, v = tool.kepler_to_cartesian(a, e, i, raan, w, m)
            rn = math.sqrt(sum(x * x for x in r))
            v2 = sum(x * x for x in v)
            self.assertAlmostEqual(v2 / 2 - tool.GM_KM3_S2 / rn, -tool.GM_KM3_S2 / (2 * a), places=9)
            back = tool.cartesian_to_kepler(r, v)
            for got, want in zip(back, (a, e, i, raan, w)):
                self.assertAlmostEqual(got, want, delta=1e-6 * max(1.0, abs(want)))

    def test_layouts_are_recognised_and_agree(self):
        with tempfile.TemporaryDirectory() as tmp:
            lines1, lines2 = [], []
            for k, el in enumerate(ELEMENTS):
                r, v = tool.kepler_to_cartesian(*el)
                lines1.append(f"59274.0 {60.0 * k} " + " ".join(f"{x:.10f}" for x in el))
                lines2.append(f"59274.0 {60.0 * k} " + " ".join(f"{x:.9f}" for x in r + v))
            rows1 = tool.read_ephemeris(write(tmp, "k.txt", "\n".join(lines1) + "\n"))
            rows2 = tool.read_ephemeris(write(tmp, "pv.txt", "\n".join(lines2) + "\n"))
            for a, b in zip(rows1, rows2):
                for x, y in zip(a[1], b[1]):
                    self.assertAlmostEqual(x, y, delta=1e-6)

    def test_oem_and_calendar(self):
        for year, month, day in [(2000, 1, 1), (2021, 3, 1), (1972, 2, 29), (2024, 12, 31)]:
            expected = (datetime.date(year, month, day) - datetime.date(1858, 11, 17)).days
            self.assertEqual(tool.mjd_of_date(year, month, day), expected)
        text = ("CCSDS_OEM_VERS = 2.0\nMETA_START\nTIME_SYSTEM = UTC\nMETA_STOP\n"
                "COMMENT a comment\n"
                "2021-03-01T12:00:00.500000 7000.0 0.0 0.0 0.0 7.5 0.0\n")
        with tempfile.TemporaryDirectory() as tmp:
            rows = tool.read_ephemeris(write(tmp, "e.oem", text))
        self.assertEqual(len(rows), 1)
        self.assertAlmostEqual(rows[0][0], 59274.5 + 0.5 / 86400.0, places=10)

    def test_bad_file_is_reported(self):
        with tempfile.TemporaryDirectory() as tmp:
            with self.assertRaises(ValueError):
                tool.read_ephemeris(write(tmp, "bad.txt", "1 2 3\n"))
            self.assertEqual(tool.main([os.path.join(tmp, "missing.txt"), os.path.join(tmp, "o.png")]), 1)

    def test_tle_ephemeris_is_read(self):
        # Eph_NNNNN.txt of tle_prediction: MJD, date, time, km and km/s.
        r, v = tool.kepler_to_cartesian(*ELEMENTS[1])
        line = ("  51723.0416666664  2000-06-27 01:00:00" + "".join(f"  {x:18.5f}" for x in r)
                + "".join(f"  {x:18.10f}" for x in v))
        with tempfile.TemporaryDirectory() as tmp:
            rows = tool.read_ephemeris(write(tmp, "Eph_00005.txt", line + "\n\n" + line + "\n"))
            with self.assertRaises(ValueError):
                tool.read_ephemeris(write(tmp, "Eph_bad.txt", line + "\n  1.0  2000-06-27 01:00:00  1 2\n"))
        self.assertEqual(len(rows), 2)
        self.assertAlmostEqual(rows[0][0], 51723.0416666664, places=10)
        self.assertAlmostEqual(rows[0][3][0], ELEMENTS[1][0], delta=1e-3)

    def test_ground_track_is_cut_at_the_date_line(self):
        lon = [150.0, 170.0, -170.0, -150.0, -170.0, 170.0, 160.0]
        lat = [0.0, 10.0, 20.0, 30.0, 40.0, 50.0, 60.0]
        segments = tool.track_segments(lon, lat)
        self.assertEqual(len(segments), 3)
        for xs, ys in segments:
            self.assertEqual(len(xs), len(ys))
            for a, b in zip(xs, xs[1:]):
                self.assertLessEqual(abs(b - a), 180.0)
        # Each crossing lies half way between its two points, on both sides.
        self.assertEqual((segments[0][0][-1], segments[0][1][-1]), (180.0, 15.0))
        self.assertEqual((segments[1][0][0], segments[1][1][0]), (-180.0, 15.0))
        self.assertEqual((segments[1][0][-1], segments[1][1][-1]), (-180.0, 45.0))
        self.assertEqual((segments[2][0][0], segments[2][1][0]), (180.0, 45.0))
        # Every point is kept, in order.
        kept = [x for xs, _ in segments for x in xs if abs(x) != 180.0]
        self.assertEqual(kept, lon)

    def test_png_from_each_layout(self):
        try:
            import matplotlib  # noqa: F401
        except ImportError:
            self.skipTest("python3-matplotlib not installed")
        lines1, lines2, tle_lines = [], [], []
        oem = ["CCSDS_OEM_VERS = 2.0", "META_START", "TIME_SYSTEM = UTC", "META_STOP"]
        for k, el in enumerate(ELEMENTS):
            r, v = tool.kepler_to_cartesian(*el)
            lines1.append(f"59274.0 {600.0 * k} " + " ".join(f"{x:.10f}" for x in el))
            lines2.append(f"59274.0 {600.0 * k} " + " ".join(f"{x:.9f}" for x in r + v))
            tle_lines.append(f"  {59274.0 + k / 144.0:18.10f}  2021-03-01 {k // 6:02d}:{10 * (k % 6):02d}:00"
                             + "".join(f"  {x:18.5f}" for x in r) + "".join(f"  {x:18.10f}" for x in v))
            oem.append(f"2021-03-01T{k // 6:02d}:{10 * (k % 6):02d}:00.000000 "
                       + " ".join(f"{x:.6f}" for x in r) + " " + " ".join(f"{x:.9f}" for x in v))
        files = {"layout1.txt": lines1, "layout2.txt": lines2, "Eph_00005.txt": tle_lines, "e.oem": oem}
        with tempfile.TemporaryDirectory() as tmp:
            for name, lines in files.items():
                with self.subTest(name):
                    path = write(tmp, name, "\n".join(lines) + "\n")
                    png = os.path.join(tmp, name + ".png")
                    self.assertEqual(tool.main([path, png]), 0)
                    with open(png, "rb") as handle:
                        self.assertEqual(handle.read(8), b"\x89PNG\r\n\x1a\n")


if __name__ == "__main__":
    unittest.main()
