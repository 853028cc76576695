"""kesta.plot writes its PNGs, and the examples of examples/python run."""
import os
import pathlib
import subprocess
import sys

import numpy as np
import pytest

import kesta
import kesta.plot
from conftest import REPO

PNG_MAGIC = b"\x89PNG\r\n\x1a\n"


def is_png(path):
    return path.is_file() and path.stat().st_size > 5000 and path.read_bytes()[:8] == PNG_MAGIC


def test_ground_track_png(tmp_path, data):
    epoch = np.datetime64("2021-03-01T00:00:00")
    states, _ = kesta.predict([6878.137, 0.001, 97.4, 120, 90, 0], epoch, step=120, count=100, data=data)
    times = epoch + np.arange(100) * np.timedelta64(120, "s")
    kesta.plot.ground_track(states, times, tmp_path / "track.png", data=data)
    assert is_png(tmp_path / "track.png")


def test_geodetic_height_of_known_points():
    # On the equator and at the pole the geodetic height is the distance
    # beyond the WGS84 radius there.
    lon, lat, h = kesta.plot.geodetic([[6378.137 + 500, 0, 0], [0, 0, 6356.752314245 + 500], [0, 7000.0, 0]])
    np.testing.assert_allclose(h, [500, 500, 7000 - 6378.137], atol=1e-6)
    np.testing.assert_allclose(lat, [0, 90, 0], atol=1e-9)
    np.testing.assert_allclose(lon, [0, 0, 90], atol=1e-9)


def test_access_timeline_png(tmp_path):
    accesses = {"station A -> sat 1": 59000 + np.r_[0:10, 50:70] / 1440.0, "sat 2 -> sat 1": 59000 + np.r_[5:40] / 1440.0}
    kesta.plot.access_timeline(accesses, tmp_path / "timeline.png")
    assert is_png(tmp_path / "timeline.png")


def test_od_residuals_png(tmp_path):
    console = (" o_o iteration  1\n RMS = 0.01\n RMS = 0.02\n total RMS = 0.02 over 10 accepted epochs\n"
               " o_o iteration  2\n RMS = 1e-6\n RMS = 2e-6\n total RMS = 2e-6 over 10 accepted epochs\n")
    iterations = kesta.plot.parse_od_console(console)
    assert [it["total_rms"] for it in iterations] == [0.02, 2e-6]
    assert iterations[1]["access_rms"] == [1e-6, 2e-6]
    kesta.plot.od_residuals(console, tmp_path / "od.png")
    assert is_png(tmp_path / "od.png")


def test_plot_refuses_wrong_shape():
    with pytest.raises(kesta.ArgumentError):
        kesta.plot.ground_track(np.zeros((4, 3)), np.zeros(4))


@pytest.mark.parametrize("example, png", [("catalogue_j2000.py", None),
                                          ("numerical_all_forces.py", "ground_track.png"),
                                          ("plot_od_run.py", "od_residuals.png")])
def test_example_runs(example, png, tmp_path):
    # From a scratch directory holding the link KESTA -> the data, as a
    # user would run it next to the data.
    (tmp_path / "KESTA").symlink_to(REPO / "KESTA")
    args = [sys.executable, str(REPO / "examples" / "python" / example)]
    if example == "catalogue_j2000.py":
        args.append(str(REPO / "tests" / "fixtures" / "tle" / "catalogue.tle"))
    # The package this suite imports, whatever the PYTHONPATH it was given.
    env = dict(os.environ, PYTHONPATH=str(pathlib.Path(kesta.__file__).resolve().parents[1]))
    result = subprocess.run(args, cwd=tmp_path, env=env, capture_output=True, text=True, timeout=600)
    assert result.returncode == 0, result.stderr
    if png:
        assert is_png(tmp_path / png)
