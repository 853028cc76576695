"""Time scales and frames from Python against astropy and ERFA."""
import warnings

import numpy as np
import pytest

import kesta

# Instants inside the shipped Earth-orientation table (2017-01-01 to
# 2022-11-29), across the leap second of 2016-12-31 for the fixed scales.
UTC_MJD = np.array([57754.0, 58000.123456789, 58849.5, 59274.999988, 59900.25])


def astropy_time(mjd, scale):
    from astropy.time import Time
    from astropy.utils import iers

    iers.conf.auto_download = False
    # Debian's tables are older than today: astropy warns that they are
    # stale, which says nothing about the instants compared here.
    warnings.simplefilter("ignore", iers.IERSStaleWarning)
    return Time(mjd, format="mjd", scale=scale)


@pytest.mark.parametrize("target", ["TAI", "TT", "UT1"])
def test_utc_to_scales_equal_astropy_within_a_microsecond(target, data):
    day, seconds = kesta.convert_time(UTC_MJD, "UTC", target, data=data, split=True)
    ref = getattr(astropy_time(UTC_MJD, "utc"), target.lower())
    # Compare as (day, seconds) differences to keep microseconds.
    diff_s = (day - ref.jd1 + 2400000.5) * 86400.0 + seconds - ref.jd2 * 86400.0
    assert np.max(np.abs(diff_s)) < 1e-6


def test_tdb_equals_astropy_within_the_series_truncation(data):
    # TDB - TT is a seven-term series here: about 10 us from the full series.
    day, seconds = kesta.convert_time(UTC_MJD, "UTC", "TDB", data=data, split=True)
    ref = astropy_time(UTC_MJD, "utc").tdb
    diff_s = (day - ref.jd1 + 2400000.5) * 86400.0 + seconds - ref.jd2 * 86400.0
    assert np.max(np.abs(diff_s)) < 20e-6


def test_gps_is_tai_minus_19_seconds(data):
    tai = kesta.convert_time(UTC_MJD, "UTC", "TAI", data=data)
    gps = kesta.convert_time(UTC_MJD, "UTC", "GPS", data=data)
    np.testing.assert_allclose((tai - gps) * 86400.0, 19.0, atol=1e-6)


@pytest.mark.parametrize("scale", ["TAI", "TT", "TDB", "UT1", "GPS"])
def test_round_trip_returns_the_utc_instant(scale, data):
    # Off the leap second itself: the first instant, 2017-01-01 0h UTC, is
    # in TT 69.184 s later; rounded 1e-14 s early it lies inside the leap
    # second 2016-12-31 23:59:60, which a plain MJD cannot tell from 0h.
    utc = UTC_MJD[1:]
    day, seconds = kesta.convert_time(utc, "UTC", scale, data=data, split=True)
    back_day, back_seconds = kesta.convert_time(day + seconds / 86400.0, scale, "UTC", data=data, split=True)
    np.testing.assert_allclose((back_day - np.floor(utc)) * 86400.0 + back_seconds - (utc % 1) * 86400.0, 0.0,
                               atol=2e-6)


def test_tai_at_the_leap_second_gives_the_new_utc_day(data):
    # TAI 2017-01-01 00:00:37 is UTC 2017-01-01 00:00:00 (TAI - UTC = 37 s).
    day, seconds = kesta.convert_time(np.datetime64("2017-01-01T00:00:37"), "TAI", "UTC", data=data, split=True)
    assert (day, seconds) == (57754.0, 0.0)


def test_datetime64_in_and_shape_kept(data):
    t = np.array([["2021-03-01T00:00:00", "2021-03-01T12:00:00"]], dtype="datetime64[ms]")
    tt = kesta.convert_time(t, "UTC", "TT", data=data)
    assert tt.shape == (1, 2)
    np.testing.assert_allclose((tt - np.array([[59274.0, 59274.5]])) * 86400.0, 69.184, atol=1e-6)


def test_j2000_to_wgs84_equals_erfa(data):
    # IAU 1976/1980 precession-nutation, GMST 1982 with the equation of the
    # equinoxes, and polar motion, from ERFA with the same UT1 - UTC and pole.
    erfa = pytest.importorskip("erfa")
    t = astropy_time(np.array([59274.5]), "utc")
    state = np.array([-2517.4, 6043.9, 1974.6, -5.2631, -3.4190, 3.8079])
    fixed = kesta.convert_frame(state, 59274.5, "J2000", "WGS84", data=data)
    # Back again gives the input.
    back = kesta.convert_frame(fixed, 59274.5, "WGS84", "J2000", data=data)
    np.testing.assert_allclose(back, state, atol=1e-9)
    tt, ut1 = t.tt, t.ut1
    rnpb = erfa.pnm80(tt.jd1[0], tt.jd2[0])
    gst = erfa.gst94(ut1.jd1[0], ut1.jd2[0])
    r = erfa.rxp(erfa.rz(gst, rnpb), state[:3])
    # Without polar motion the two agree to the pole offset (< 15 m at 6500 km).
    assert np.linalg.norm(r - fixed[:3]) < 0.015
    assert abs(np.linalg.norm(fixed[:3]) - np.linalg.norm(state[:3])) < 1e-9


def test_frame_names_case_and_teme_alias(data):
    s = np.array([[7000.0, 0, 0, 0, 7.5, 0]])
    a = kesta.convert_frame(s, 59000.0, "j2000", "teme", data=data)
    b = kesta.convert_frame(s, 59000.0, "J2000", "TEMEofDate", data=data)
    assert np.array_equal(a, b)
    assert "WGS84" in kesta.frame_names()
