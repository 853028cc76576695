"""Numerical prediction from Python against the orbit_prediction program.

The golden runs of tests/fixtures/app/golden/ are whole command-line runs;
the states kesta.predict gives for the same arguments must print as the
program's ephemeris file prints them (position F20.6 in km, velocity F18.7
in km/s, J2000).
"""
import shlex

import numpy as np
import pytest

import kesta
from conftest import FIXTURES

GOLDEN = FIXTURES / "app" / "golden"


def golden_cases():
    cases = {}
    for line in (GOLDEN / "cases.txt").read_text().splitlines():
        if line.startswith("#") or not line.strip():
            continue
        name, words = line.split("\t", 1)
        cases[name] = shlex.split(words)
    return cases


def datetime_of(text):
    y, mo, d, h, mi, s = text.split()
    return np.datetime64(f"{y}-{mo}-{d}T{h}:{mi}:{float(s):06.3f}")


def run_case(args, data):
    elements = [float(x) for x in args[1].split()]
    cd, amr_drag, f107, ap, refl, amr_srp = (float(x) for x in args[6:12])
    degree = int(args[12])
    sw = [int(x) == 1 for x in args[13:21]]
    forces = kesta.ForceModel(gravity_degree=degree, tesseral=sw[0], moon=sw[1], lunar_tide=sw[2], sun=sw[3],
                              solar_tide=sw[4], radiation_pressure=sw[5], drag=sw[6], relativity=sw[7],
                              drag_coefficient=cd, drag_area_to_mass=amr_drag, f107=f107, ap=ap,
                              reflectivity=refl, radiation_area_to_mass=amr_srp)
    return kesta.predict(elements, datetime_of(args[0]), step=float(args[3]), end=datetime_of(args[2]),
                         forces=forces, data=data)


@pytest.mark.parametrize("case", ["all_layout2_leo", "all_layout2_molniya_backwards", "two_body"])
def test_states_print_as_the_program_file(case, data):
    states, status = run_case(golden_cases()[case], data)
    rows = [line.split() for line in (GOLDEN / f"{case}.eph").read_text().splitlines()]
    assert status == 0
    assert states.shape == (len(rows), 6)
    for row, state in zip(rows, states):
        printed = [f"{v:.6f}" for v in state[:3]] + [f"{v:.7f}" for v in state[3:]]
        assert printed == row[2:8]


def test_decay_stops_early_with_nan_rows(data):
    # The golden run stops after 4 of its 145 epochs (perigee below 100 km).
    states, status = run_case(golden_cases()["decay_stops_early"], data)
    assert status == 1
    n = len((GOLDEN / "decay_stops_early.eph").read_text().splitlines())
    assert np.isfinite(states[:n]).all()
    assert np.isnan(states[n:]).all() and len(states) > n


def test_list_on_threads_equals_single_predictions(data):
    elements = np.array([[6878.137, 0.001, 97.4, 120, 90, 0],
                         [7200.0, 0.01, 55.0, 10, 20, 30],
                         [26600.0, 0.7, 63.4, 250, 270, 10]])
    epoch = np.datetime64("2021-03-01T00:00:00")
    forces = kesta.ForceModel.full(8)
    together = {t: kesta.predict(elements, epoch, step=600, count=25, forces=forces, threads=t, data=data)
                for t in (1, 2)}
    assert np.array_equal(together[1][0], together[2][0])
    assert together[1][0].shape == (3, 25, 6)
    for k in range(3):
        alone, status = kesta.predict(elements[k], epoch, step=600, count=25, forces=forces, data=data)
        assert status == 0
        assert np.array_equal(alone, together[1][0][k])


def test_explicit_times_equal_the_grid(data):
    epoch = np.datetime64("2021-03-01T00:00:00")
    el = [6878.137, 0.001, 97.4, 120, 90, 0]
    grid, _ = kesta.predict(el, epoch, step=300, count=13, data=data)
    times = epoch + np.arange(13) * np.timedelta64(300, "s")
    listed, _ = kesta.predict(el, epoch, times=times, data=data)
    assert np.array_equal(grid, listed)


def test_two_body_energy_is_kept(data):
    # Without perturbations (degree 0) the specific orbital energy of the
    # Kepler orbit holds to rounding: v^2/2 - mu/r = -mu/(2a).
    mu = 398600.4415
    a = 7500.0
    states, _ = kesta.predict([a, 0.05, 30, 10, 20, 30], 59000.0, step=1200, count=73,
                              forces=kesta.ForceModel(gravity_degree=0), data=data)
    r = np.linalg.norm(states[:, :3], axis=1)
    v = np.linalg.norm(states[:, 3:], axis=1)
    np.testing.assert_allclose(v**2 / 2 - mu / r, -mu / (2 * a), rtol=1e-9)
