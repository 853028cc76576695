"""Bad arguments raise KestaError subclasses with a clear message, code and
routine, and leave nothing behind."""
import os

import numpy as np
import pytest

import kesta
from conftest import FIXTURES

LEO = [6878.137, 0.001, 97.4, 120, 90, 0]


@pytest.fixture(scope="module")
def catalogue():
    return kesta.read_tle(FIXTURES / "tle" / "catalogue.tle")


@pytest.mark.parametrize("call, words, code", [
    (lambda d, c: kesta.convert_frame(np.zeros((3, 5)), 59000.0, "J2000", "TEME", data=d), "shape (n, 6)", 16),
    (lambda d, c: kesta.convert_frame(np.zeros(6), 59000.0, "J2000", "ECEF", data=d), 'unknown frame "ECEF"', 16),
    (lambda d, c: kesta.convert_frame([7000.0, 0, np.nan, 0, 7.5, 0], 59000.0, "J2000", "TEME", data=d),
     "not a finite number", 16),
    (lambda d, c: kesta.convert_frame(np.ones((2, 6)) * 7000, [59000.0] * 3, "J2000", "TEME", data=d),
     "one epoch for all states", 16),
    (lambda d, c: kesta.convert_time([59000.0], "UTC", "GMT", data=d), "unknown time scale", 3001),
    (lambda d, c: kesta.convert_time([59000.0, np.inf], "UTC", "TT", data=d), "not a finite number", 16),
    (lambda d, c: kesta.predict([6878.137, 0.001, np.nan, 120, 90, 0], 59000.0, step=60, count=3, data=d),
     "not a finite number", 16),
    (lambda d, c: kesta.predict(LEO[:5], 59000.0, step=60, count=3, data=d), "shape (n, 6)", 16),
    (lambda d, c: kesta.predict([6000.0, 0.001, 97.4, 120, 90, 0], 59000.0, step=60, count=3, data=d),
     "not an ellipse above the Earth's surface", 2002),
    (lambda d, c: kesta.predict(LEO, 59000.0, step=60, count=3, forces=kesta.ForceModel(gravity_degree=51),
                                data=d), "order", 7001),
    (lambda d, c: kesta.predict(LEO, 30000.0, step=60, count=3, forces=kesta.ForceModel.full(4), data=d),
     "outside the span of the planetary ephemeris", 16),
    (lambda d, c: kesta.predict(LEO, 59000.0, step=0, count=3, data=d), "step", 16),
    (lambda d, c: kesta.sgp4(c, [0.0], frame="ITRF", since_epoch="days", data=d), 'unknown frame "ITRF"', 16),
    (lambda d, c: kesta.sgp4(c, [0.0], gravity=80, since_epoch="days", data=d), "gravity set 80", 16),
    (lambda d, c: kesta.sgp4(c, [0.0, np.nan], since_epoch="days", data=d), "not a finite number", 16),
    (lambda d, c: kesta.sgp4(c, np.zeros((2, 2)), since_epoch="days", data=d), "one-dimensional", 16),
    (lambda d, c: kesta.sgp4(c, [0.5], data=d), "not above 10000", 16),
    (lambda d, c: kesta.ForceModel(degree=3), "unknown force-model field 'degree'", 16),
])
def test_bad_argument_raises_argument_error(call, words, code, data, catalogue):
    with pytest.raises(kesta.ArgumentError) as info:
        call(data, catalogue)
    assert words in str(info.value)
    assert info.value.code == code
    assert isinstance(info.value, kesta.KestaError)


def test_error_carries_the_routine(data):
    with pytest.raises(kesta.KestaError) as info:
        kesta.convert_frame(np.zeros(6), 59000.0, "J2000", "ECEF", data=data)
    assert info.value.routine == "convertFrame"


def test_missing_data_directory_raises_data_file_error(tmp_path):
    with pytest.raises(kesta.DataFileError) as info:
        kesta.Data(tmp_path / "nowhere")
    assert "nowhere" in str(info.value) and "does not exist" in str(info.value)


def test_data_file_missing_names_it_and_writes_nothing(tmp_path):
    empty = tmp_path / "files"
    empty.mkdir()
    data = kesta.Data(empty)
    with pytest.raises(kesta.DataFileError) as info:
        kesta.convert_time([59000.0], "UTC", "TT", data=data)
    assert "leap.txt" in str(info.value) or "EOP" in str(info.value)
    assert os.listdir(empty) == []


def test_no_data_directory_found(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    monkeypatch.delenv("KESTA_DATA_DIR", raising=False)
    monkeypatch.setattr(kesta, "_installed_data_directory", lambda: "")
    with pytest.raises(kesta.DataFileError) as info:
        kesta.Data()
    assert "KESTA_DATA_DIR" in str(info.value)
    assert os.listdir(tmp_path) == []


def test_data_directory_from_environment(tmp_path, monkeypatch):
    from conftest import DATA_DIR
    monkeypatch.chdir(tmp_path)
    monkeypatch.setenv("KESTA_DATA_DIR", str(DATA_DIR))
    data = kesta.Data()
    assert data.directory == str(DATA_DIR) + "/"
    assert "KESTA_DATA_DIR" in data.reason


def test_missing_tle_file(tmp_path):
    with pytest.raises(kesta.DataFileError):
        kesta.read_tle(tmp_path / "none.tle")


def test_teme_catalogue_needs_no_data_directory(tmp_path, monkeypatch, catalogue):
    monkeypatch.chdir(tmp_path)
    monkeypatch.delenv("KESTA_DATA_DIR", raising=False)
    monkeypatch.setattr(kesta, "_installed_data_directory", lambda: "")
    states, status = kesta.sgp4(catalogue, [0.0], since_epoch="days")
    assert np.isfinite(states[status == 0]).all()
