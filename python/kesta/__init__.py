"""kesta: orbit prediction from Python, with NumPy arrays.

Units everywhere: positions in km, velocities in km/s, angles in degrees,
area-to-mass ratios in m^2/kg. States are float64 arrays of shape (n, 6)
(x, y, z, vx, vy, vz) or (objects, times, 6). Epochs are MJD arrays (float)
in a named time scale ("UTC", "TAI", "TT", "TDB", "UT1", "GPS"), or
numpy.datetime64 values, taken in that scale.

The calls:

* :func:`read_tle` and :func:`sgp4` -- a two-line element catalogue over a
  time grid, in TEME or J2000.
* :func:`predict` -- numerical prediction of one satellite or a list (on
  several threads) with the force model of :class:`ForceModel`.
* :func:`convert_time` and :func:`convert_frame` -- time scales and frames
  by name.
* :func:`observe` -- observations of a satellite from a ground station.
* :func:`simulate_observations` and :func:`determine_orbits` -- a
  satellite scenario's observations and its orbit determination, on the
  input folders of the programs; :func:`determine_orbits_from` takes the
  observations as arrays instead of files.
* :mod:`kesta.plot` -- ground track and altitude, access timelines, OD
  residuals (matplotlib).

Data (leap seconds, Earth orientation, gravity, planetary ephemeris, density)
come from a data directory found like the programs find theirs: the
``data`` argument, else ``KESTA/files/`` under the working directory, else
``$KESTA_DATA_DIR``, else the data installed with the package. Errors are
raised as :class:`KestaError` subclasses carrying ``code`` and ``routine``.
The GIL is released while the library works, so calls from several Python
threads run at once.
"""

import os

import numpy as np

from . import _kesta
from .errors import ArgumentError, DataFileError, KestaError

__all__ = [
    "ArgumentError", "Catalogue", "Data", "DataFileError", "ForceModel", "KestaError", "TIME_SCALES",
    "convert_frame", "convert_time", "default_data", "frame_names", "mjd_from_calendar", "predict", "read_tle",
    "sgp4", "observe", "OBSERVATION_TYPES", "simulate_observations", "determine_orbits", "determine_orbits_from",
    "read_observation_file", "ScenarioRun",
    "OrbitDetermination",
]

TIME_SCALES = ("UTC", "TAI", "TT", "TDB", "UT1", "GPS")
_MJD_ORIGIN = np.datetime64("1858-11-17T00:00:00", "ns")
_NS_PER_DAY = 86400 * 10**9


def _installed_data_directory():
    """The data directory installed with the package (share/kesta/files under
    the prefix), or "" when the package is not installed."""
    try:
        from ._install_layout import DATA_FROM_PACKAGE
    except ImportError:
        return ""
    path = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), DATA_FROM_PACKAGE))
    return path + "/" if os.path.isdir(path) else ""


class Data:
    """A data directory and the tables read from it (each on first use).

    Args:
        directory: the data directory (str or path). When None: KESTA/files/
            under the working directory, else $KESTA_DATA_DIR, else the data
            installed with the package.

    Attributes:
        directory: the directory used (str, ends in "/").
        reason: why that directory was chosen.

    Raises DataFileError when the directory does not exist. Share one Data
    between calls and threads: the tables are read once.
    """

    def __init__(self, directory=None):
        self._data = _kesta.Data("" if directory is None else os.fspath(directory), _installed_data_directory())
        self.directory = self._data.directory
        self.reason = self._data.reason

    def load_all(self):
        """Reads every table now; raises DataFileError naming the first bad file."""
        self._data.load_all()

    def __repr__(self):
        return f"kesta.Data({self.directory!r})"


_default = {}


def default_data():
    """The Data of the directory found as described in :class:`Data`, made
    on first use and kept (per working directory and KESTA_DATA_DIR)."""
    key = (os.getcwd(), os.environ.get("KESTA_DATA_DIR"))
    if key not in _default:
        _default[key] = Data()
    return _default[key]


def _data(data):
    if data is None:
        return default_data()._data
    if isinstance(data, Data):
        return data._data
    return Data(data)._data


def _scale(scale):
    name = str(scale).upper()
    if name not in TIME_SCALES:
        raise ArgumentError(f"unknown time scale {scale!r} (known: {', '.join(TIME_SCALES)})", 3001,
                            "kesta", f"unknown time scale {scale!r}")
    return name


def _split_epochs(epochs, what="epochs"):
    """Epochs as (whole MJD days, seconds of day) float64 arrays, from MJD
    numbers or numpy.datetime64 values; also returns the input's shape."""
    a = np.asarray(epochs)
    shape = a.shape
    a = a.reshape(-1)
    if np.issubdtype(a.dtype, np.datetime64):
        if np.isnat(a).any():
            raise ArgumentError(f"{what} hold NaT", 16, "kesta")
        ns = (a.astype("datetime64[ns]") - _MJD_ORIGIN).astype(np.int64)
        day, rest = np.divmod(ns, _NS_PER_DAY)
        return day.astype(np.float64), rest.astype(np.float64) * 1e-9, shape
    if not (np.issubdtype(a.dtype, np.number) or a.dtype == bool) or np.iscomplexobj(a):
        raise ArgumentError(f"{what} must be MJD numbers or numpy.datetime64, not {a.dtype}", 16, "kesta")
    mjd = a.astype(np.float64)
    if not np.isfinite(mjd).all():
        raise ArgumentError(f"{what} hold a value that is not a finite number", 16, "kesta")
    day = np.floor(mjd)
    return day, (mjd - day) * 86400.0, shape


def _join(day, seconds):
    return seconds * (1.0 / 86400.0) + day


def _mjd_array(epochs, what="times"):
    day, seconds, shape = _split_epochs(epochs, what)
    return _join(day, seconds).reshape(shape)


def mjd_from_calendar(year, month, day, hour=0, minute=0, second=0.0):
    """The MJD (float) of a Gregorian date and time of day; raises
    ArgumentError for a date that is no calendar date."""
    d, s = _kesta.calendar_epoch(int(year), int(month), int(day), int(hour), int(minute), float(second))
    return _join(d, s)


def frame_names():
    """The frame names convert_frame knows (list of str)."""
    return list(_kesta.frame_names())


# ---- time and frames ------------------------------------------------------

def convert_time(epochs, from_scale, to_scale, data=None, split=False):
    """Converts epochs between time scales.

    Args:
        epochs: MJDs (float or array) or numpy.datetime64 values in
            ``from_scale``.
        from_scale, to_scale: "UTC", "TAI", "TT", "TDB", "UT1" or "GPS".
        data: Data, a directory, or None for :func:`default_data`.
        split: when True return (whole MJD days, seconds of day) arrays,
            which keep the instant to far below a microsecond.

    Returns:
        MJDs (float64 array of the input's shape) in ``to_scale``.

    TT - UTC comes from the leap-second table, UT1 - UTC from the
    Earth-orientation table (zero outside it), TDB - TT from a seven-term
    series (within about 10 us of the full one).
    """
    day, seconds, shape = _split_epochs(epochs)
    out_day, out_seconds = _kesta.convert_time(_data(data), day, seconds, _scale(from_scale), _scale(to_scale))
    if split:
        return out_day.reshape(shape), out_seconds.reshape(shape)
    return _join(out_day, out_seconds).reshape(shape)


def convert_frame(states, epochs, from_frame, to_frame, scale="UTC", data=None):
    """Converts states between frames by name.

    Args:
        states: (n, 6) or (6,) array: position in km, velocity in km/s.
        epochs: one epoch for all states or one per state (MJD or
            numpy.datetime64) in ``scale``.
        from_frame, to_frame: "J2000", "WGS84" (Earth-fixed), "TEME",
            "MeanOfDate", "CelestTrueOfDate", "TerreTrueOfDate", "GCRF", "ITRF"
            (see :func:`frame_names`).

    Returns:
        The states in ``to_frame`` (km, km/s), shape of ``states``.
    """
    a = np.asarray(states, dtype=np.float64)
    day, seconds, _ = _split_epochs(epochs)
    out = _kesta.convert_frame(_data(data), a, day, seconds, _scale(scale), str(from_frame), str(to_frame))
    return out.reshape(a.shape) if a.ndim == 1 else out


# ---- TLE catalogue ---------------------------------------------------------

class Catalogue:
    """A two-line element catalogue held in memory (see :func:`read_tle`).

    Attributes:
        numbers: catalogue numbers (int32 array).
        names: name lines (list of str; "" when the block had none).
        epochs: element-set epochs, MJD (UTC) float64 array.
        warnings: the lines about blocks that were skipped (str).
    """

    def __init__(self, core, warnings=""):
        self._core = core
        self.warnings = warnings
        self.numbers = core.numbers()
        self.names = core.names()
        day, seconds = core.epochs()
        self.epochs = _join(day, seconds)

    @classmethod
    def from_text(cls, text):
        """A catalogue from TLE text (name lines optional)."""
        core, warnings = _kesta.Catalogue.from_text(str(text))
        return cls(core, warnings)

    def lines(self):
        """The element lines, a list of (line1, line2)."""
        return self._core.lines()

    def __len__(self):
        return len(self._core)

    def __repr__(self):
        return f"<kesta.Catalogue of {len(self)} element sets>"


def read_tle(path):
    """Reads a TLE file into a :class:`Catalogue`.

    Blocks of an optional name line and the two element lines; a block that
    is not a complete, well-formed set is skipped (see Catalogue.warnings).
    Raises DataFileError for a missing file or one without any usable set.
    """
    core, warnings = _kesta.Catalogue.read_file(os.fspath(path))
    return Catalogue(core, warnings)


def _catalogue_times(times, since_epoch, routine):
    """The times of a catalogue call as the library takes them: (array, True)
    for MJDs (UTC) when since_epoch is None, else (days since each object's
    epoch, False) from times in "days" or "minutes"."""
    if since_epoch is None:
        return np.atleast_1d(_mjd_array(times)), True
    if since_epoch in ("days", "minutes"):
        t = np.atleast_1d(np.asarray(times, dtype=np.float64))
        return (t / 1440.0 if since_epoch == "minutes" else t), False
    raise ArgumentError(f"since_epoch must be None, 'days' or 'minutes', not {since_epoch!r}", 16, routine)


def sgp4(catalogue, times, frame="TEME", gravity=72, threads=1, since_epoch=None, data=None, out=None):
    """SGP4/SDP4 states of every object of a catalogue at every time.

    Args:
        catalogue: a :class:`Catalogue`, a TLE file name, or TLE text.
        times: MJDs (UTC) or numpy.datetime64 (UTC), the same instants for
            every object; or, with ``since_epoch``, times after each object's
            own epoch.
        frame: "TEME" (the frame of SGP4) or "J2000" (mean equator and
            equinox of J2000.0, through IAU 1976/1980 precession-nutation).
        gravity: 72 (WGS-72, with which element sets are fitted), 721
            (WGS-72 with its older mu) or 84.
        threads: worker threads (0: one per core).
        since_epoch: None for absolute times, or "days" / "minutes" for times
            counted from each object's epoch.
        data: Data (needed for J2000: leap seconds, Earth orientation).
        out: optional (states, status) arrays to fill in place (float64
            (objects, times, 6) and int32 (objects,), C-contiguous); they are
            returned. Reusing them spares a repeated call fresh memory.

    Returns:
        (states, status): states float64 (objects, times, 6) in km and km/s;
        status int32 per object: 0 ok, 1 initialisation failed (all rows
        NaN), 2 propagation failed (NaN from the failing time on).
    """
    if isinstance(catalogue, (str, os.PathLike)):
        text = os.fspath(catalogue)
        catalogue = Catalogue.from_text(text) if "\n" in text else read_tle(text)
    if not isinstance(catalogue, Catalogue):
        raise ArgumentError("catalogue must be a kesta.Catalogue, a file name or TLE text", 16, "kesta.sgp4")
    t, mjd = _catalogue_times(times, since_epoch, "kesta.sgp4")
    out_states, out_status = (None, None) if out is None else out
    return _kesta.sgp4(_data(data) if str(frame).upper() == "J2000" else _lazy_data(data), catalogue._core, t, mjd,
                       str(frame), int(gravity), int(threads), out_states, out_status)


def _lazy_data(data):
    # TEME needs no data file: a missing data directory must not stop it.
    try:
        return _data(data)
    except DataFileError:
        if data is not None:
            raise
        return _kesta.Data(os.path.abspath(os.curdir), "")


# ---- numerical prediction ------------------------------------------------

class ForceModel(_kesta.ForceModel):
    """The force model of a numerical prediction, by named fields.

    Fields (keyword arguments of the constructor):
        gravity_degree: degree and order of the gravity field, 0-50 (2).
        tesseral: the m > 0 terms of the field (False).
        moon, sun: third bodies (False); lunar_tide, solar_tide: the solid
            Earth tides they raise (False).
        radiation_pressure: solar radiation pressure (False).
        drag: atmospheric drag from density profiles (False).
        relativity: post-Newtonian correction (False).
        drag_coefficient: Cd (2.2); drag_area_to_mass: m^2/kg (0.02).
        f107: solar flux F10.7 in solar flux units (130); ap: Ap index (15).
        reflectivity: radiation-pressure coefficient minus 1 (0);
        radiation_area_to_mass: m^2/kg (0.02).
    """

    _FIELDS = ("gravity_degree", "tesseral", "moon", "lunar_tide", "sun", "solar_tide", "radiation_pressure",
               "drag", "relativity", "drag_coefficient", "drag_area_to_mass", "f107", "ap", "reflectivity",
               "radiation_area_to_mass")

    def __init__(self, **fields):
        super().__init__()
        for name, value in fields.items():
            if name not in self._FIELDS:
                raise ArgumentError(f"unknown force-model field {name!r} (known: {', '.join(self._FIELDS)})", 16,
                                    "kesta.ForceModel")
            setattr(self, name, value)

    @classmethod
    def full(cls, degree=50, **fields):
        """Every term on, the field to ``degree`` (other fields as given)."""
        on = {name: True for name in ("tesseral", "moon", "lunar_tide", "sun", "solar_tide", "radiation_pressure",
                                      "drag", "relativity")}
        on.update(fields)
        return cls(gravity_degree=degree, **on)

    def __repr__(self):
        return "kesta.ForceModel(" + ", ".join(f"{n}={getattr(self, n)!r}" for n in self._FIELDS) + ")"


def predict(elements, epoch, *, step=None, count=None, end=None, times=None, forces=None, names=None, threads=1,
            scale="UTC", data=None):
    """Numerical prediction of one satellite or a list.

    Args:
        elements: classical elements, (6,) or (n, 6): a in km, e, i, RAAN,
            argument of perigee, mean anomaly in degrees (mean equator and
            equinox of J2000.0).
        epoch: epoch of the elements (MJD or numpy.datetime64 in ``scale``),
            one for all satellites or one per satellite.
        step, count: an even grid of ``count`` epochs every ``step`` seconds
            from ``epoch`` (the first epoch when there are several), formed as
            orbit_prediction forms its grid; or ``end`` (MJD / datetime64)
            instead of count. Or:
        times: the output epochs (MJD or numpy.datetime64 in ``scale``).
        forces: a :class:`ForceModel` (default: J2 only), or one per satellite.
        threads: worker threads for a list (0: one per core); results do not
            depend on it.

    Returns:
        (states, status): states float64 (times, 6) for one satellite or
        (n, times, 6) for a list, position in km and velocity in km/s in
        J2000; status (int or int32 array): 0 complete, 1 stopped early
        (decay: NaN rows after).
    """
    el = np.asarray(elements, dtype=np.float64)
    single = el.ndim == 1
    el2 = el.reshape(1, -1) if single else el
    n = el2.shape[0] if el2.ndim == 2 else 0
    scale = _scale(scale)
    day, seconds, _ = _split_epochs(epoch, "epoch")
    if day.size == 1 and n > 1:
        day, seconds = np.repeat(day, n), np.repeat(seconds, n)
    if forces is None:
        forces = ForceModel()
    force_list = list(forces) if isinstance(forces, (list, tuple)) else [forces] * n
    name_list = [""] * n if names is None else [str(x) for x in ([names] if isinstance(names, str) else names)]
    empty = np.zeros(0)
    if times is not None:
        if step is not None or count is not None or end is not None:
            raise ArgumentError("give either times or step with count/end, not both", 16, "kesta.predict")
        tday, tsec, _ = _split_epochs(times, "times")
        grid = None
    else:
        if step is None or (count is None) == (end is None):
            raise ArgumentError("give step (s) and either count or end, or times", 16, "kesta.predict")
        if end is not None:
            eday, esec, _ = _split_epochs(end, "end")
            if not np.isfinite(step) or step == 0:
                raise ArgumentError("step must be a finite number of seconds other than 0", 16, "kesta.predict")
            # The count of orbit_prediction's grid: ceil(|D * 86400 / step|) + 1, D in days.
            span_days = float(eday[0] - day[0]) + float(esec[0] - seconds[0]) * 0.000011574074074074073
            count = int(np.ceil(abs(span_days * 86400.0 / step))) + 1
        grid = (float(day[0]), float(seconds[0]), float(step), int(count))
        tday, tsec = empty, empty
    states, status = _kesta.predict(_data(data), el2, day, seconds, scale, force_list, name_list, grid, tday, tsec,
                                    scale, int(threads))
    if single:
        return states[0], int(status[0])
    return states, status


# ---- observations of a satellite from a station ----------------------------

OBSERVATION_TYPES = {
    11: "right ascension, declination (deg, J2000)",
    12: "azimuth, elevation (deg), range (m), range rate (m/s)",
    13: "range (m)",
    16: "azimuth, elevation (deg)",
    17: "range (m), range rate (m/s)",
    14: "position (m), velocity (m/s) of the satellite (J2000)",
    15: "position (m) of the satellite (J2000)",
}


def observe(elements, epoch, station, type=12, *, step, count, forces=None, min_elevation=10.0, scale="UTC",
            data=None):
    """Observations of one satellite from a ground station.

    Args:
        elements: classical elements (6,): a in km, e, i, RAAN, argument of
            perigee, mean anomaly in degrees (J2000).
        epoch: epoch of the elements and first observation epoch (MJD or
            numpy.datetime64 in ``scale``).
        station: (longitude east, geodetic latitude) in degrees and height in
            metres, on the ellipsoid of radius 6378136.3 m.
        type: observation type, see OBSERVATION_TYPES (11, 12, 13, 16, 17).
        step, count: the epochs, every ``step`` seconds from ``epoch``.
        forces: a :class:`ForceModel` (default: J2 only).
        min_elevation: elevation mask in degrees (-90: none).

    Returns:
        (values, visible): values float64 (count, k) in degrees, metres and
        m/s, NaN where the satellite is below the mask or no longer predicted;
        visible bool (count,).
    """
    day, seconds, _ = _split_epochs(epoch, "epoch")
    if day.size != 1:
        raise ArgumentError("give one epoch", 16, "kesta.observe")
    site = tuple(float(x) for x in station)
    if len(site) != 3:
        raise ArgumentError("station must be (longitude deg, latitude deg, height m)", 16, "kesta.observe")
    return _kesta.observe(_data(data), np.asarray(elements, dtype=np.float64), float(day[0]), float(seconds[0]),
                          _scale(scale), ForceModel() if forces is None else forces, site, int(type),
                          (float(day[0]), float(seconds[0]), float(step), int(count)), float(min_elevation))


# ---- scenarios: observations and orbit determination ----------------------

def read_observation_file(path, split=False):
    """The observations of one file written by a scenario run: (mjd, values)
    with mjd the UTC epochs (float64 (n,)) and values (n, k) in the file's
    units (degrees, metres, m/s). Title and column lines are passed over.
    With split=True the epochs are an (n, 2) array of whole MJD day and
    seconds of day, as the file holds them (no rounding)."""
    mjd, values = [], []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) < 3:
                continue
            try:
                day, sec = int(parts[0]), float(parts[1])
                row = [float(x) for x in parts[2:]]
            except ValueError:
                continue
            mjd.append((day, sec) if split else day + sec / 86400.0)
            values.append(row)
    width = len(values[0]) if values else 0
    epochs = np.array(mjd, dtype=np.float64).reshape((len(mjd), 2) if split else (len(mjd),))
    return epochs, np.array(values, dtype=np.float64).reshape(len(values), width)


class ScenarioRun:
    """The result of :func:`simulate_observations`.

    Attributes:
        console: the run's console text (str).
        observations: mapping access file stem -> (mjd, values), see
            :func:`read_observation_file`.
        folder: the folder of the observation files.
    """

    def __init__(self, console, folder):
        import pathlib

        self.console = console
        self.folder = pathlib.Path(folder)
        self.observations = {p.stem: read_observation_file(p) for p in sorted(self.folder.glob("*.txt"))}


def simulate_observations(input_dir="files/input", output_dir="files/output", data=None):
    """Runs a satellite scenario: predicts its satellites over the common
    epochs and computes the observations of every access (station or
    satellite observing a satellite), written to <output_dir>/obsData/ as
    scenario_prediction writes them. Returns a :class:`ScenarioRun`.
    Refused input raises ArgumentError with the run's message."""
    import pathlib

    console = _kesta.simulate_observations(_data(data), os.fspath(input_dir), os.fspath(output_dir))
    return ScenarioRun(console, pathlib.Path(output_dir) / "obsData")


class OrbitDetermination:
    """The result of :func:`determine_orbits`.

    Attributes:
        console: the run's console text (str).
        iterations: per iteration a dict with "access_rms" (running RMS
            after each access) and "total_rms", canonical units (Earth radii).
        result: the text of the result file (estimates and their sigmas).
    """

    def __init__(self, console, result):
        from .plot import parse_od_console

        self.console = console
        self.iterations = parse_od_console(console)
        self.result = result


def determine_orbits(input_dir="files/input", output_dir="files/output", data=None, observations=None):
    """Estimates the initial orbits of a scenario's satellites from the
    observation files its settings (setting_orbitDetermination.txt in
    input_dir) name, by batch least squares as orbit_determination does.
    With `observations` the files are not read: see
    :func:`determine_orbits_from`. Returns an :class:`OrbitDetermination`."""
    import pathlib

    if observations is not None:
        return determine_orbits_from(observations, input_dir, output_dir, data)
    console = _kesta.determine_orbits(_data(data), os.fspath(input_dir), os.fspath(output_dir))
    result_file = pathlib.Path(output_dir) / "orbitDetermination_result.txt"
    return OrbitDetermination(console, result_file.read_text() if result_file.exists() else "")


def _observation_epochs(epochs, access):
    """(days, seconds) of observation epochs: an (n, 2) array of whole MJD
    day and seconds of day, or MJD numbers / numpy.datetime64 (n,)."""
    a = np.asarray(epochs)
    if a.ndim == 2 and not np.issubdtype(a.dtype, np.datetime64):
        if a.shape[1] != 2:
            raise ArgumentError(f"the epochs of access {access} must have shape (n,) or (n, 2), not {a.shape}", 16,
                                "determine_orbits_from")
        a = a.astype(np.float64)
        return np.ascontiguousarray(a[:, 0]), np.ascontiguousarray(a[:, 1])
    if a.ndim != 1:
        raise ArgumentError(f"the epochs of access {access} must have shape (n,) or (n, 2), not {a.shape}", 16,
                            "determine_orbits_from")
    day, seconds, _ = _split_epochs(a, f"the epochs of access {access}")
    return day, seconds


def determine_orbits_from(observations, input_dir="files/input", output_dir="files/output", data=None):
    """Orbit determination as :func:`determine_orbits` (the scenario, the
    settings and the result file of the folders), with the observations
    given here instead of the files the settings name.

    observations: mapping access number (its position in
        object_accesses.txt, as access_NO counts) -> (type, epochs, values):
        type the access's observation type (11 to 17, see
        OBSERVATION_TYPES); epochs UTC, as MJD numbers (n,), numpy.datetime64
        (n,), or an (n, 2) array of whole MJD day and seconds of day (exact,
        as read by read_observation_file(path, split=True)); values an
        (n, k) float64 array in the files' units (degrees, metres, m/s), k
        the type's value count ((n,) accepted when k is 1).

    An access the settings list is used when observations are given for it.
    They are checked as the files are: a wrong shape, a type other than the
    access's, a value that is not finite, an access outside the scenario
    raise ArgumentError (a KestaError) before anything is written; a row
    repeating an earlier one of its access is used once, with a warning in
    the console. Returns an :class:`OrbitDetermination`."""
    import pathlib

    given = []
    for access, item in dict(observations).items():
        try:
            obs_type, epochs, values = item
        except (TypeError, ValueError):
            raise ArgumentError(f"the observations of access {access} must be (type, epochs, values)", 16,
                                "determine_orbits_from") from None
        day, seconds = _observation_epochs(epochs, access)
        values = np.asarray(values)
        if not np.issubdtype(values.dtype, np.number):
            raise ArgumentError(f"the values of access {access} must be numbers, not {values.dtype}", 16,
                                "determine_orbits_from")
        given.append((int(access), int(obs_type), day, seconds, values.astype(np.float64)))
    console = _kesta.determine_orbits_from(_data(data), os.fspath(input_dir), os.fspath(output_dir), given)
    result_file = pathlib.Path(output_dir) / "orbitDetermination_result.txt"
    return OrbitDetermination(console, result_file.read_text() if result_file.exists() else "")


from . import _version  # noqa: E402  (after the names it documents)

__version__ = _version.VERSION
