"""The TLE catalogue from Python: against the tle_prediction program's files
and against an independent SGP4 (Debian's python3-sgp4)."""
import numpy as np
import pytest

import kesta
from conftest import FIXTURES, run

CATALOGUE = FIXTURES / "tle" / "catalogue.tle"


@pytest.fixture(scope="module")
def catalogue():
    return kesta.read_tle(CATALOGUE)


def program_files(program, run_dir, frame):
    # One day by 0.1 day from each epoch, as days since epoch.
    run([program("tle_prediction"), CATALOGUE, 0, 1, 0.1, frame, "--grav", 72], run_dir)
    return run_dir / "files" / "output" / "ephTLE"


def stems(numbers):
    seen = {}
    out = []
    for n in numbers:
        seen[n] = seen.get(n, 0) + 1
        out.append(f"{n:05d}" if seen[n] == 1 else f"{n:05d}_{seen[n]}")
    return out


@pytest.mark.parametrize("frame_code, frame", [(2, "TEME"), (1, "J2000")])
def test_states_print_as_the_program_files(program, run_dir, catalogue, data, frame_code, frame):
    folder = program_files(program, run_dir, frame_code)
    days = np.array([0.0 + k * 0.1 for k in range(11)])  # the program's FIRST + k * STEP
    states, status = kesta.sgp4(catalogue, days, frame=frame, gravity=72, since_epoch="days", data=data)
    compared = 0
    for i, stem in enumerate(stems(catalogue.numbers)):
        path = folder / f"Eph_{stem}.txt"
        lines = path.read_text().splitlines() if path.exists() else []
        valid = states[i][np.isfinite(states[i]).all(axis=1)]
        assert len(lines) == len(valid), stem
        assert (status[i] == 0) == (len(valid) == len(days))
        for line, state in zip(lines, valid):
            printed = [f"{v:.5f}" for v in state[:3]] + [f"{v:.10f}" for v in state[3:]]
            assert line.split()[-6:] == printed, stem
            compared += 1
    assert compared > 250


def test_equals_python_sgp4_wgs72_within_a_millimetre(catalogue):
    from sgp4.api import WGS72, Satrec

    minutes = np.arange(0.0, 1441.0, 90.0)
    states, status = kesta.sgp4(catalogue, minutes, gravity=72, since_epoch="minutes", threads=2)
    checked = 0
    for i, (l1, l2) in enumerate(catalogue.lines()):
        sat = Satrec.twoline2rv(l1, l2, WGS72)
        for j, t in enumerate(minutes):
            error, r, v = sat.sgp4_tsince(t)
            if error:
                # The catalogue stops an object at its first failing time.
                assert status[i] != 0 and np.isnan(states[i, j:]).all()
                break
            assert np.isfinite(states[i, j]).all(), (catalogue.numbers[i], t)
            assert np.max(np.abs(states[i, j, :3] - r)) < 1e-6  # km
            assert np.max(np.abs(states[i, j, 3:] - v)) < 1e-6  # km/s
            checked += 1
    assert checked > 400


def test_mjd_times_equal_days_since_epoch_for_one_object(catalogue):
    one = kesta.Catalogue.from_text("\n".join(catalogue.lines()[0]) + "\n")
    epoch = one.epochs[0]
    days = np.array([0.25, 0.5])
    by_days, _ = kesta.sgp4(one, days, since_epoch="days")
    by_mjd, _ = kesta.sgp4(one, epoch + days)
    np.testing.assert_allclose(by_mjd, by_days, atol=1e-6)


def test_threads_do_not_change_the_states(catalogue, data):
    t = catalogue.epochs.max() + np.linspace(0, 1, 7)
    one, s1 = kesta.sgp4(catalogue, t, frame="J2000", threads=1, data=data)
    two, s2 = kesta.sgp4(catalogue, t, frame="J2000", threads=2, data=data)
    assert np.array_equal(one, two, equal_nan=True) and np.array_equal(s1, s2)


def test_j2000_equals_teme_rotated_by_convert_frame(catalogue, data):
    t = np.array([59000.0, 59000.5])
    teme, _ = kesta.sgp4(catalogue, t, frame="TEME", data=data)
    j2000, _ = kesta.sgp4(catalogue, t, frame="J2000", data=data)
    for j in range(2):
        ok = np.isfinite(teme[:, j]).all(axis=1)
        rotated = kesta.convert_frame(teme[ok, j], t[j], "TEME", "J2000", data=data)
        np.testing.assert_allclose(rotated[:, :3], j2000[ok, j, :3], atol=1e-6)
        # The catalogue rotates velocities without the frame's rotation rate
        # (precession and nutation, about 1e-11 rad/s): |r| x 1e-11 rad/s is
        # up to 5e-7 km/s for the deep-space orbits.
        rate = np.linalg.norm(teme[ok, j, :3], axis=1) * 1.5e-11
        assert (np.linalg.norm(rotated[:, 3:] - j2000[ok, j, 3:], axis=1) <= rate).all()


def test_datetime64_times_are_utc_mjds(catalogue):
    t = np.array(["2020-01-01T00:00:00", "2020-01-01T06:00:00"], dtype="datetime64[s]")
    a, _ = kesta.sgp4(catalogue, t)
    b, _ = kesta.sgp4(catalogue, np.array([58849.0, 58849.25]))
    assert np.array_equal(a, b, equal_nan=True)


def test_a_bad_element_set_gets_init_failed_status():
    # Eccentricity 0.9999999 and mean motion near zero: SGP4 refuses it.
    text = ("1 00005U 58002B   00179.78495062  .00000023  00000-0  28098-4 0  4753\n"
            "2 00005  34.2682 348.7242 9999999 331.7664  19.3264  0.00000001413667\n")
    cat = kesta.Catalogue.from_text(text)
    states, status = kesta.sgp4(cat, [0.0, 1.0], since_epoch="days")
    assert status[0] in (1, 2) and np.isnan(states[0, -1]).all()


def test_out_arrays_are_filled_in_place(catalogue):
    days = np.array([0.0, 0.5])
    fresh, fresh_status = kesta.sgp4(catalogue, days, since_epoch="days")
    states = np.full((len(catalogue), 2, 6), -1.0)
    status = np.full(len(catalogue), -1, dtype=np.int32)
    got, got_status = kesta.sgp4(catalogue, days, since_epoch="days", out=(states, status))
    assert got is states and got_status is status
    assert np.array_equal(states, fresh, equal_nan=True) and np.array_equal(status, fresh_status)
    with pytest.raises(kesta.ArgumentError, match="shape"):
        kesta.sgp4(catalogue, days, since_epoch="days", out=(np.zeros((len(catalogue), 3, 6)), status))
    with pytest.raises(kesta.ArgumentError, match="float64"):
        kesta.sgp4(catalogue, days, since_epoch="days", out=(np.zeros((len(catalogue), 2, 6), np.float32), status))
