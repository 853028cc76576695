"""Observations of a satellite from a station, against the geometry formed
here from the predicted states, the Earth-fixed frame of convert_frame and
the station's ellipsoid."""
import numpy as np
import pytest

import kesta

A_M = 6378136.3               # the stations' ellipsoid
E2 = 0.006694398107902882
STATION = (116.0, 40.0, 50.0)  # longitude, latitude (deg), height (m)
LEO = [6878.137, 0.001, 97.4, 120, 90, 0]
EPOCH = np.datetime64("2021-03-01T00:00:00")


def station_fixed_km(lon, lat, h):
    lon, lat = np.radians(lon), np.radians(lat)
    n = A_M / np.sqrt(1 - E2 * np.sin(lat) ** 2)
    return np.array([(n + h) * np.cos(lat) * np.cos(lon), (n + h) * np.cos(lat) * np.sin(lon),
                     (n * (1 - E2) + h) * np.sin(lat)]) / 1000.0


@pytest.fixture(scope="module")
def geometry(data):
    states, _ = kesta.predict(LEO, EPOCH, step=60, count=1441, data=data)
    times = EPOCH + np.arange(1441) * np.timedelta64(60, "s")
    fixed = kesta.convert_frame(states, times, "J2000", "WGS84", data=data)
    offset = fixed[:, :3] - station_fixed_km(*STATION)
    lon, lat = np.radians(STATION[0]), np.radians(STATION[1])
    up = np.array([np.cos(lat) * np.cos(lon), np.cos(lat) * np.sin(lon), np.sin(lat)])
    rng = np.linalg.norm(offset, axis=1)
    elevation = np.degrees(np.arcsin(offset @ up / rng))
    return rng * 1000.0, elevation


def test_range_and_elevation_equal_the_geometry(data, geometry):
    rng, elevation = geometry
    values, visible = kesta.observe(LEO, EPOCH, STATION, 12, step=60, count=1441, data=data)
    assert values.shape == (1441, 4)
    assert 10 < visible.sum() < 300  # a few passes in a day
    # The mask: above 10 degrees, away from the edge by more than the two
    # frames differ (the ranges agree within a few millimetres).
    clear = np.abs(elevation - 10.0) > 0.01
    assert np.array_equal(visible[clear], elevation[clear] >= 10.0)
    np.testing.assert_allclose(values[visible, 2], rng[visible], atol=0.05)      # m
    np.testing.assert_allclose(values[visible, 1], elevation[visible], atol=1e-5)  # deg
    assert np.isnan(values[~visible]).all()


def test_range_type_without_mask_sees_every_epoch(data, geometry):
    rng, _ = geometry
    values, visible = kesta.observe(LEO, EPOCH, STATION, 13, step=60, count=1441, min_elevation=-90, data=data)
    assert visible.all() and values.shape == (1441, 1)
    np.testing.assert_allclose(values[:, 0], rng, atol=0.05)


def test_range_rate_is_the_derivative_of_range(data):
    values, visible = kesta.observe(LEO, EPOCH, STATION, 17, step=1, count=600, min_elevation=-90, data=data)
    derivative = np.gradient(values[:, 0], 1.0)
    np.testing.assert_allclose(values[1:-1, 1], derivative[1:-1], atol=0.02)  # m/s


@pytest.mark.parametrize("kwargs, words", [
    (dict(type=18), "unknown observation type 18"),
    (dict(type=14), "own state"),
    (dict(station=(0.0, 95.0, 0.0)), "latitude"),
])
def test_bad_observation_arguments(data, kwargs, words):
    args = dict(type=12, station=STATION)
    args.update(kwargs)
    with pytest.raises(kesta.ArgumentError, match=words):
        kesta.observe(LEO, EPOCH, args["station"], args["type"], step=60, count=3, data=data)
