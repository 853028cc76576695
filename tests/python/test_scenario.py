"""Scenario observations and orbit determination from Python against the
scenario_prediction and orbit_determination programs on the same input."""
import os
import shutil

import numpy as np
import pytest

import kesta
import kesta.plot
from conftest import REPO, run

SCENARIO = REPO / "examples" / "scenario" / "files"
OD = REPO / "examples" / "od"


@pytest.fixture
def two_dirs(tmp_path):
    """Two scratch working directories, each with KESTA -> the data."""
    dirs = []
    for name in ("program", "python"):
        d = tmp_path / name
        d.mkdir()
        (d / "KESTA").symlink_to(REPO / "KESTA")
        dirs.append(d)
    return dirs


def test_observations_equal_the_program_files(program, two_dirs, data, monkeypatch):
    by_program, by_python = two_dirs
    for d in two_dirs:
        shutil.copytree(SCENARIO, d / "files")
    run([program("scenario_prediction")], by_program)
    monkeypatch.chdir(by_python)
    result = kesta.simulate_observations(data=data)
    expected = sorted((by_program / "files/output/obsData").glob("*.txt"))
    assert len(expected) >= 6
    for path in expected:
        assert (by_python / "files/output/obsData" / path.name).read_text() == path.read_text(), path.name
        mjd, values = result.observations[path.stem]
        assert len(mjd) == values.shape[0] and np.isfinite(values).all()
    assert "simulate observation" in result.console


def test_orbit_determination_equals_the_program(program, two_dirs, data, monkeypatch):
    by_program, by_python = two_dirs
    for d in two_dirs:
        for part in ("files", "observations"):
            shutil.copytree(OD / part, d / part)
    printed = run([program("orbit_determination")], by_program).stdout
    monkeypatch.chdir(by_python)
    od = kesta.determine_orbits(data=data)
    name = "files/output/orbitDetermination_result.txt"
    assert od.result == (by_program / name).read_text()
    assert od.iterations == kesta.plot.parse_od_console(printed)
    assert len(od.iterations) >= 2 and od.iterations[-1]["total_rms"] < od.iterations[0]["total_rms"]


def test_refused_scenario_input_raises_with_its_message(tmp_path, data, monkeypatch):
    shutil.copytree(SCENARIO, tmp_path / "files")
    stations = tmp_path / "files/input/object_stations.txt"
    os.remove(stations)
    monkeypatch.chdir(tmp_path)
    with pytest.raises(kesta.ArgumentError) as info:
        kesta.simulate_observations(data=data)
    assert "station" in str(info.value).lower()
    assert not (tmp_path / "files/output/obsData").exists() or not any((tmp_path / "files/output/obsData").iterdir())
