"""Orbit determination from Python on observations given as arrays: the
rows of the example's observation files give exactly the run on the files,
and arrays the run cannot use raise KestaError before a result is written."""
import shutil

import numpy as np
import pytest

import kesta
from conftest import REPO

OD = REPO / "examples" / "od"
# The example's accesses: position -> (type in object_accesses, file).
ACCESSES = {
    1: (12, "leo_beijing_radar.txt"),
    3: (13, "leo_sanya_range.txt"),
    4: (14, "meo_gnss.txt"),
    5: (17, "leo_from_geo_range_rate.txt"),
    8: (11, "leo_from_meo_radec.txt"),
}
RESULT = "files/output/orbitDetermination_result.txt"


@pytest.fixture
def example(tmp_path, monkeypatch):
    for part in ("files", "observations"):
        shutil.copytree(OD / part, tmp_path / part)
    monkeypatch.chdir(tmp_path)
    return tmp_path


def file_rows(folder, split=True):
    rows = {}
    for access, (obs_type, name) in ACCESSES.items():
        epochs, values = kesta.read_observation_file(folder / "observations" / name, split=split)
        rows[access] = (obs_type, epochs, values)
    return rows


def test_rows_of_the_files_give_the_file_run(example, data):
    by_files = kesta.determine_orbits(data=data)
    assert by_files.result
    (example / RESULT).unlink()
    given = file_rows(example)
    shutil.rmtree(example / "observations")  # nothing read from files now
    in_memory = kesta.determine_orbits(data=data, observations=given)
    assert in_memory.result == by_files.result
    assert in_memory.console == by_files.console
    assert in_memory.iterations == by_files.iterations
    # Fractional MJD epochs (rounded to ~1 us) fit to the same digits nearly.
    from_mjd = kesta.determine_orbits_from(file_rows(OD, split=False), data=data)
    assert len(from_mjd.iterations) == len(by_files.iterations)
    assert from_mjd.iterations[-1]["total_rms"] == pytest.approx(by_files.iterations[-1]["total_rms"], rel=1e-3)


@pytest.mark.parametrize(
    "change, words",
    [
        (lambda g: g.update({1: (12, g[1][1], g[1][2][:, :3])}), "must have shape"),
        (lambda g: g.update({3: (13, g[3][1], g[3][2].reshape(-1)[:-1])}), "must have shape"),
        (lambda g: g.update({4: (14, g[4][1][:-1], g[4][2])}), "must have shape"),
        (lambda g: g.update({4: (14, g[4][1][:, :1], g[4][2])}), "must have shape (n,) or (n, 2)"),
        (lambda g: g.update({4: (15, g[4][1], g[4][2][:, :3])}), "the access is of type 14"),
        (lambda g: g[5][2].__setitem__((2, 1), np.nan), "not a finite number"),
        (lambda g: g.update({9: g[1]}), "not an access of the scenario"),
        (lambda g: g.update({8: (11, g[8][1])}), "(type, epochs, values)"),
    ],
    ids=["columns", "length", "epochs", "epoch columns", "type", "nan", "access", "tuple"],
)
def test_unusable_arrays_raise_before_a_result(example, data, change, words):
    given = file_rows(example)
    change(given)
    with pytest.raises(kesta.KestaError) as info:
        kesta.determine_orbits_from(given, data=data)
    assert words in str(info.value)
    assert info.value.code == 16
    assert not (example / RESULT).exists()
