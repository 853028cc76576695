"""Plots of kesta results with matplotlib (Agg backend: files, no window).

* :func:`ground_track` -- ground track and altitude of a prediction.
* :func:`access_timeline` -- which observer sees which satellite when.
* :func:`od_residuals` -- the RMS of an orbit determination per iteration
  and per access.

Each function returns the matplotlib Figure and, given ``path``, writes it
as a PNG there. The ground track uses the Earth-fixed frame of
:func:`kesta.convert_frame` (with Earth orientation) and geodetic latitude
and height on the WGS84 ellipsoid.
"""

import re

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

from . import ArgumentError, _mjd_array, convert_frame  # noqa: E402

_WGS84_A_KM = 6378.137
_WGS84_F = 1.0 / 298.257223563


def geodetic(positions_km):
    """Geodetic longitude, latitude (degrees) and height (km) on WGS84 of
    Earth-fixed positions (n, 3) in km (Bowring's iteration, to well below a
    millimetre for orbits)."""
    p = np.asarray(positions_km, dtype=np.float64).reshape(-1, 3)
    x, y, z = p[:, 0], p[:, 1], p[:, 2]
    e2 = _WGS84_F * (2.0 - _WGS84_F)
    lon = np.degrees(np.arctan2(y, x))
    rho = np.hypot(x, y)
    lat = np.arctan2(z, rho * (1.0 - e2))
    for _ in range(6):
        n = _WGS84_A_KM / np.sqrt(1.0 - e2 * np.sin(lat) ** 2)
        lat = np.arctan2(z + e2 * n * np.sin(lat), rho)
    n = _WGS84_A_KM / np.sqrt(1.0 - e2 * np.sin(lat) ** 2)
    cos_lat = np.cos(lat)
    with np.errstate(divide="ignore", invalid="ignore"):
        height = np.where(np.abs(cos_lat) > 1e-10, rho / cos_lat - n, np.abs(z) - n * (1.0 - e2))
    return lon, np.degrees(lat), height


def _finish(fig, path):
    fig.tight_layout()
    if path is not None:
        fig.savefig(path, dpi=100)
    return fig


def ground_track(states, times, path=None, frame="J2000", title=None, data=None):
    """Ground track and altitude of a predicted orbit.

    Args:
        states: (n, 6) states, km and km/s, in ``frame``.
        times: their epochs (n MJDs in UTC, or numpy.datetime64).
        path: PNG file to write (None: only return the figure).
        frame: frame of the states ("J2000", "TEME", ... or "WGS84").

    Returns:
        The matplotlib Figure: ground track (longitude, latitude in degrees)
        above, geodetic height (km) over hours since the first epoch below.
    """
    s = np.asarray(states, dtype=np.float64)
    if s.ndim != 2 or s.shape[1] != 6:
        raise ArgumentError(f"states must have shape (n, 6), not {s.shape}", 16, "kesta.plot.ground_track")
    mjd = _mjd_array(times).reshape(-1)
    if mjd.size != s.shape[0]:
        raise ArgumentError("give one epoch per state", 16, "kesta.plot.ground_track")
    keep = np.isfinite(s).all(axis=1)
    s, mjd = s[keep], mjd[keep]
    fixed = s if frame.upper() == "WGS84" else convert_frame(s, mjd, frame, "WGS84", data=data)
    lon, lat, height = geodetic(fixed[:, :3])
    fig, (top, bottom) = plt.subplots(2, 1, figsize=(9, 7), gridspec_kw={"height_ratios": [2, 1]})
    # Break the line where it wraps at +-180 degrees.
    wrap = np.concatenate([[False], np.abs(np.diff(lon)) > 180.0])
    lon_line = np.where(wrap, np.nan, lon)
    top.plot(lon_line, lat, lw=1.0)
    top.plot(lon[:1], lat[:1], "o", color="green", label="first epoch")
    top.set_xlim(-180, 180)
    top.set_ylim(-90, 90)
    top.set_xticks(range(-180, 181, 60))
    top.set_yticks(range(-90, 91, 30))
    top.grid(True, lw=0.3)
    top.set_xlabel("longitude [deg]")
    top.set_ylabel("geodetic latitude [deg]")
    top.legend(loc="lower left", fontsize=8)
    top.set_title(title or "Ground track")
    hours = (mjd - mjd[0]) * 24.0 if mjd.size else mjd
    bottom.plot(hours, height, lw=1.0)
    bottom.set_xlabel("hours since first epoch")
    bottom.set_ylabel("height [km]")
    bottom.grid(True, lw=0.3)
    return _finish(fig, path)


def _intervals(mjd, gap_days):
    """Runs of epochs no further apart than gap_days, as (start, width)."""
    mjd = np.sort(np.asarray(mjd, dtype=np.float64))
    if mjd.size == 0:
        return []
    breaks = np.where(np.diff(mjd) > gap_days)[0]
    starts = np.concatenate([[0], breaks + 1])
    ends = np.concatenate([breaks, [mjd.size - 1]])
    return [(mjd[a], max(mjd[b] - mjd[a], gap_days * 0.5)) for a, b in zip(starts, ends)]


def access_timeline(accesses, path=None, gap_seconds=None, title=None):
    """Access timeline: one row per access (observer and satellite), a bar
    where it has observations.

    Args:
        accesses: mapping name -> epochs with an observation (MJD UTC or
            numpy.datetime64), e.g. from :func:`read_observation_folder`.
        gap_seconds: epochs further apart than this start a new bar
            (default: 1.5 times the smallest spacing of each access).

    Returns:
        The matplotlib Figure (hours since the first observation on x).
    """
    if not accesses:
        raise ArgumentError("no access to draw", 16, "kesta.plot.access_timeline")
    names = list(accesses)
    epochs = {name: np.sort(_mjd_array(accesses[name]).reshape(-1)) for name in names}
    nonempty = [e for e in epochs.values() if e.size]
    t0 = min(e[0] for e in nonempty) if nonempty else 0.0
    fig, ax = plt.subplots(figsize=(9, 0.5 * len(names) + 1.5))
    for row, name in enumerate(names):
        e = epochs[name]
        if gap_seconds is not None:
            gap = gap_seconds / 86400.0
        else:
            d = np.diff(e)
            gap = 1.5 * d[d > 0].min() if (d > 0).any() else 1.0 / 1440.0
        bars = [((a - t0) * 24.0, w * 24.0) for a, w in _intervals(e, gap)]
        ax.broken_barh(bars, (row - 0.35, 0.7), color=f"C{row % 10}")
    ax.set_yticks(range(len(names)))
    ax.set_yticklabels(names, fontsize=8)
    ax.invert_yaxis()
    ax.set_xlabel("hours since first observation")
    ax.grid(True, axis="x", lw=0.3)
    ax.set_title(title or "Accesses")
    return _finish(fig, path)


def read_observation_folder(folder):
    """The epochs of every observation file of a scenario run's output
    folder (files/output/obsData/): mapping file stem -> MJD (UTC) array."""
    import pathlib

    out = {}
    for f in sorted(pathlib.Path(folder).glob("*.txt")):
        mjd = []
        for line in f.read_text().splitlines():
            parts = line.split()
            if len(parts) >= 3:
                try:
                    day, sec = int(parts[0]), float(parts[1])
                except ValueError:
                    continue
                mjd.append(day + sec / 86400.0)
        out[f.stem] = np.array(mjd)
    return out


_ITERATION = re.compile(r"^\s*o_o iteration\s+(\d+)")
_RMS = re.compile(r"^\s*RMS = (\S+)")
_TOTAL = re.compile(r"^\s*total RMS = (\S+)")


def parse_od_console(text):
    """The RMS of an orbit-determination run from its console text: a list
    of iterations, each a dict with "access_rms" (the running RMS after each
    access, canonical units) and "total_rms"."""
    iterations = []
    for line in text.splitlines():
        if _ITERATION.match(line):
            iterations.append({"access_rms": [], "total_rms": np.nan})
        elif iterations and (m := _TOTAL.match(line)):
            iterations[-1]["total_rms"] = float(m.group(1))
        elif iterations and (m := _RMS.match(line)):
            iterations[-1]["access_rms"].append(float(m.group(1)))
    return iterations


def od_residuals(run, path=None, access_names=None, unit_m=6378136.3, title=None):
    """Residual RMS of an orbit determination per iteration and per access.

    Args:
        run: the console text of the run (str) or the list of
            :func:`parse_od_console`.
        access_names: labels of the accesses (default "access 1", ...).
        unit_m: metres per canonical length unit (the Earth radius) for the
            axis; 1 keeps canonical units.

    Returns:
        The matplotlib Figure: total RMS per iteration (log scale) on the left,
        the RMS of each access's contribution per iteration on the right.
    """
    iterations = parse_od_console(run) if isinstance(run, str) else list(run)
    if not iterations:
        raise ArgumentError("no iteration found in the orbit-determination output", 16, "kesta.plot.od_residuals")
    total = np.array([it["total_rms"] for it in iterations]) * unit_m
    n_access = max(len(it["access_rms"]) for it in iterations)
    names = access_names or [f"access {k + 1}" for k in range(n_access)]
    fig, (left, right) = plt.subplots(1, 2, figsize=(11, 4.5))
    numbers = np.arange(1, len(iterations) + 1)
    left.semilogy(numbers, total, "o-")
    left.set_xlabel("iteration")
    left.set_ylabel("total RMS" + (" [m]" if unit_m != 1 else " [canonical]"))
    left.grid(True, which="both", lw=0.3)
    left.set_xticks(numbers)
    running = np.full((len(iterations), n_access), np.nan)
    for i, it in enumerate(iterations):
        running[i, : len(it["access_rms"])] = it["access_rms"]
    running *= unit_m
    for k in range(n_access):
        right.semilogy(numbers, running[:, k], "o-", label=names[k] if k < len(names) else f"access {k + 1}")
    right.set_xlabel("iteration")
    right.set_ylabel("running RMS after access" + (" [m]" if unit_m != 1 else ""))
    right.grid(True, which="both", lw=0.3)
    right.set_xticks(numbers)
    right.legend(fontsize=7)
    fig.suptitle(title or "Orbit determination residuals")
    return _finish(fig, path)
