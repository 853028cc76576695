"""Catalogue and satellite-list predictions spread over a Dask cluster.

The work is cut into chunks of objects (consecutive rows); each chunk is one
Dask task, so Dask places it, and runs it again elsewhere when its worker is
lost. The result is bit for bit that of the local call (:func:`kesta.sgp4`,
:func:`kesta.predict` on one thread): every object is predicted by the same
code from the same numbers, whatever the chunk or the worker.

Two ways to get the result:

* gathered: ``sgp4(client, ...)`` / ``predict(client, ...)`` return
  ``(states, status)`` as the local calls do (the whole array must fit in
  the caller's memory);
* written: with ``output=FOLDER`` each worker writes its chunks as NumPy
  ``.npy`` files into FOLDER (which every worker must see, e.g. a shared
  file system), beside ``manifest.json``; the call returns the manifest and
  :func:`load` reads the result back as one array; each chunk file is also
  a plain ``.npy`` file that ``numpy.load`` opens (``mmap_mode="r"`` for
  one chunk at a time).

The output folder holds::

    manifest.json          format, kind, shapes, chunk bounds, input hashes
    states-000000.npy      float64 (objects of chunk 0, times, 6), km, km/s
    status-000000.npy      int32 (objects of chunk 0,)
    states-000001.npy ...

A chunk file is written under a temporary name (``.*.tmp``) and renamed when
complete, status first and states last, so a chunk is done exactly when its
``states-`` file exists; a worker killed while writing leaves only a
temporary file, which is never read. A second call with the same inputs and
the same folder skips the chunks already done (resume). A folder whose
manifest was made from other inputs is refused rather than mixed.

Each worker keeps one :class:`kesta.Data` per data directory for its whole
life (module-level cache), so the tables (Earth orientation, gravity field,
ephemeris, ...) are read once per worker, not once per task. The data
directory passed must exist under the same path on every worker; with
``data=None`` each worker finds its own as :class:`kesta.Data` describes.

A record that cannot be predicted gets its status (SGP4: 1 initialisation
failed, 2 propagation failed; numerical: 1 stopped early) and NaN rows, as
in a local run; it does not fail the task.
"""

import hashlib
import json
import os
import re
import threading
import uuid

import numpy as np

import kesta
from . import _kesta
from .errors import ArgumentError, DataFileError, KestaError

__all__ = ["sgp4", "predict", "load", "MANIFEST", "FORMAT"]

MANIFEST = "manifest.json"
FORMAT = "kesta-npy-chunks-1"

# ---- the per-worker data cache ---------------------------------------------

_worker_data = {}
_worker_data_lock = threading.Lock()


def _data_on_worker(directory):
    """The Data of ``directory`` (None: the default one) in this process,
    made on first use and kept for the life of the process."""
    with _worker_data_lock:
        data = _worker_data.get(directory)
        if data is None:
            data = kesta.default_data() if directory is None else kesta.Data(directory)
            _worker_data[directory] = data
        return data


def cached_data_directories():
    """The data directories this process holds a Data for (for checks, e.g.
    ``client.run(kesta.distributed.cached_data_directories)``)."""
    with _worker_data_lock:
        return sorted(str(k) for k in _worker_data)


def _directory_of(data):
    if data is None:
        return None
    if isinstance(data, kesta.Data):
        return data.directory
    try:
        return kesta.Data(data).directory
    except DataFileError:
        # Not here, but perhaps on the workers: they check it.
        return os.fspath(data)


# ---- the tasks (run on the workers) -----------------------------------------

def _sgp4_chunk(lines, times, mjd, frame, gravity, directory):
    core, _ = _kesta.Catalogue.from_text("\n".join(f"{a}\n{b}" for a, b in lines) + "\n")
    if len(core) != len(lines):
        raise RuntimeError(f"a chunk of {len(lines)} element sets read back as {len(core)}")
    if str(frame).upper() == "J2000" or directory is not None:
        data = _data_on_worker(directory)._data
    else:
        data = kesta._lazy_data(None)
    return _kesta.sgp4(data, core, times, mjd, str(frame), int(gravity), 1, None, None)


def _predict_chunk(first, elements, day, seconds, scale, forces, names, grid, tday, tsec, directory):
    force_list = [kesta.ForceModel(**f) for f in forces]
    try:
        return _kesta.predict(_data_on_worker(directory)._data, elements, day, seconds, scale, force_list, names,
                              grid, tday, tsec, scale, 1)
    except KestaError as e:
        # The library counts satellites from 1 within the call; name the
        # satellite by its place in the whole list, as the local call does.
        def renumber(text):
            return re.sub(r"^satellite (\d+):", lambda m: f"satellite {int(m.group(1)) + first}:", text)

        raise type(e)(renumber(str(e)), e.code, e.routine, renumber(e.text)) from None


def _chunk_names(index):
    return f"states-{index:06d}.npy", f"status-{index:06d}.npy"


def _save_atomic(folder, name, array):
    tmp = os.path.join(folder, f".{name}.{uuid.uuid4().hex}.tmp")
    try:
        with open(tmp, "wb") as f:
            np.save(f, array, allow_pickle=False)
            f.flush()
            os.fsync(f.fileno())
        os.replace(tmp, os.path.join(folder, name))
    except BaseException:
        if os.path.exists(tmp):
            os.unlink(tmp)
        raise


def _write_chunk(folder, index, compute, *args):
    """Computes a chunk and writes it (status, then states); returns its
    status array. A chunk already on disk is not computed again."""
    states_name, status_name = _chunk_names(index)
    if os.path.exists(os.path.join(folder, states_name)):
        return np.load(os.path.join(folder, status_name))
    states, status = compute(*args)
    _save_atomic(folder, status_name, status)
    _save_atomic(folder, states_name, states)
    return status


# ---- the client side -----------------------------------------------------------

def _bounds(n, chunk):
    chunk = int(chunk)
    if chunk < 1:
        raise ArgumentError(f"chunk must be at least 1 object, not {chunk}", 16, "kesta.distributed")
    return [(a, min(a + chunk, n)) for a in range(0, n, chunk)]


def _sha256(*parts):
    h = hashlib.sha256()
    for p in parts:
        h.update(p if isinstance(p, bytes) else np.ascontiguousarray(p).tobytes() if isinstance(p, np.ndarray)
                 else str(p).encode())
        h.update(b"\0")
    return h.hexdigest()


def _gather(client, futures):
    """The futures' results; the first error cancels the tasks not yet done."""
    try:
        return client.gather(futures)
    except BaseException:
        client.cancel(futures)
        raise


def _run(client, kind, compute, chunk_args, bounds, shape, inputs, output):
    """Submits one task per chunk; gathers the result or writes it."""
    # Keys of this call alone: a task of an earlier call (say one whose chunk
    # file was removed since) is never taken for this one.
    token = uuid.uuid4().hex[:16]
    if output is None:
        futures = [client.submit(compute, *args, key=f"kesta-{kind}-{token}-{i}")
                   for i, args in enumerate(chunk_args)]
        parts = _gather(client, futures)
        states = np.empty(shape, dtype=np.float64)
        status = np.empty(shape[0], dtype=np.int32)
        for (a, b), (s, st) in zip(bounds, parts):
            states[a:b] = s
            status[a:b] = st
        return states, status

    folder = os.fspath(output)
    os.makedirs(folder, exist_ok=True)
    manifest = {"format": FORMAT, "kind": kind, "shape": list(shape), "dtype": "float64",
                "status_dtype": "int32", "chunks": [list(b) for b in bounds],
                "files": {"states": "states-{index:06d}.npy", "status": "status-{index:06d}.npy"},
                "inputs": inputs}
    path = os.path.join(folder, MANIFEST)
    if os.path.exists(path):
        with open(path) as f:
            old = json.load(f)
        if {k: old.get(k) for k in manifest} != manifest:
            raise ArgumentError(f"{folder} holds the chunks of another run (its {MANIFEST} differs); "
                                "choose another folder or empty it", 16, "kesta.distributed")
    else:
        tmp = os.path.join(folder, f".{MANIFEST}.{uuid.uuid4().hex}.tmp")
        with open(tmp, "w") as f:
            json.dump(manifest, f, indent=1)
            f.write("\n")
        os.replace(tmp, path)
    todo = [i for i in range(len(bounds)) if not os.path.exists(os.path.join(folder, _chunk_names(i)[0]))]
    futures = [client.submit(_write_chunk, folder, i, compute, *chunk_args[i], key=f"kesta-{kind}-{token}-{i}")
               for i in todo]
    _gather(client, futures)
    manifest["written"] = len(todo)
    return manifest


def sgp4(client, catalogue, times, *, chunk=500, frame="TEME", gravity=72, since_epoch=None, data=None,
         output=None):
    """:func:`kesta.sgp4` of a catalogue on the workers of a Dask client.

    Args:
        client: a ``dask.distributed.Client``.
        catalogue, times, frame, gravity, since_epoch, data: as for
            :func:`kesta.sgp4` (data: a directory every worker sees).
        chunk: element sets per task (500: about half a second of work for
            a day at 1 min, against some 10-20 ms of scheduling per task).
        output: None to gather ``(states, status)``; or a folder for the
            chunk files (see the module notes), the manifest dict returned.
    """
    if isinstance(catalogue, (str, os.PathLike)):
        text = os.fspath(catalogue)
        catalogue = kesta.Catalogue.from_text(text) if "\n" in text else kesta.read_tle(text)
    if not isinstance(catalogue, kesta.Catalogue):
        raise ArgumentError("catalogue must be a kesta.Catalogue, a file name or TLE text", 16,
                            "kesta.distributed.sgp4")
    t, mjd = kesta._catalogue_times(times, since_epoch, "kesta.distributed.sgp4")
    t = np.ascontiguousarray(t, dtype=np.float64).reshape(-1)
    lines = catalogue.lines()
    directory = _directory_of(data)
    bounds = _bounds(len(lines), chunk)
    args = [(lines[a:b], t, mjd, str(frame), int(gravity), directory) for a, b in bounds]
    inputs = {"elements_sha256": _sha256("\n".join(a + "\n" + b for a, b in lines)),
              "times_sha256": _sha256(t), "since_epoch": bool(not mjd), "frame": str(frame).upper(),
              "gravity": int(gravity), "data": directory}
    return _run(client, "sgp4", _sgp4_chunk, args, bounds, (len(lines), t.size, 6), inputs, output)


def predict(client, elements, epoch, *, step=None, count=None, end=None, times=None, forces=None, names=None,
            scale="UTC", chunk=1, data=None, output=None):
    """:func:`kesta.predict` of a list of satellites on the workers of a
    Dask client.

    Args:
        elements, epoch, step, count, end, times, forces, names, scale, data:
            as for :func:`kesta.predict`; elements (n, 6). The grid of
            ``step`` is formed from the first satellite's epoch, as locally.
        chunk: satellites per task (1; a satellite-day with the full model
            is about 0.2 s of work, so take some for long lists).
        output: None to gather ``(states, status)``; or a folder for the
            chunk files (see the module notes), the manifest dict returned.
    """
    el = np.ascontiguousarray(np.asarray(elements, dtype=np.float64))
    if el.ndim != 2 or el.shape[1] != 6:
        raise ArgumentError("elements must be an (n, 6) array", 16, "kesta.distributed.predict")
    n = el.shape[0]
    scale = kesta._scale(scale)
    day, seconds, _ = kesta._split_epochs(epoch, "epoch")
    if day.size == 1 and n > 1:
        day, seconds = np.repeat(day, n), np.repeat(seconds, n)
    if day.size != n:
        raise ArgumentError("give one epoch, or one per satellite", 16, "kesta.distributed.predict")
    if forces is None:
        forces = kesta.ForceModel()
    force_list = list(forces) if isinstance(forces, (list, tuple)) else [forces] * n
    if len(force_list) != n:
        raise ArgumentError("give one force model, or one per satellite", 16, "kesta.distributed.predict")
    fields = [{name: getattr(f, name) for name in kesta.ForceModel._FIELDS} for f in force_list]
    name_list = [""] * n if names is None else [str(x) for x in ([names] if isinstance(names, str) else names)]
    empty = np.zeros(0)
    if times is not None:
        if step is not None or count is not None or end is not None:
            raise ArgumentError("give either times or step with count/end, not both", 16, "kesta.distributed.predict")
        tday, tsec, _ = kesta._split_epochs(times, "times")
        grid = None
        count_out = tday.size
    else:
        if step is None or (count is None) == (end is None):
            raise ArgumentError("give step (s) and either count or end, or times", 16, "kesta.distributed.predict")
        if end is not None:
            eday, esec, _ = kesta._split_epochs(end, "end")
            if not np.isfinite(step) or step == 0:
                raise ArgumentError("step must be a finite number of seconds other than 0", 16,
                                    "kesta.distributed.predict")
            # The same count as kesta.predict's (orbit_prediction's grid).
            span_days = float(eday[0] - day[0]) + float(esec[0] - seconds[0]) * 0.000011574074074074073
            count = int(np.ceil(abs(span_days * 86400.0 / step))) + 1
        grid = (float(day[0]), float(seconds[0]), float(step), int(count))
        tday, tsec = empty, empty
        count_out = int(count)
    directory = _directory_of(data)
    # Every record checked here first, as the local call checks them before
    # any work (an output list without epochs costs microseconds per
    # satellite): a refused satellite refuses the call with the local
    # message, before any task. Skipped when this process has no data.
    try:
        check_data = kesta._data(data)
    except DataFileError:
        check_data = None
    if check_data is not None:
        _kesta.predict(check_data, el, day, seconds, scale, force_list, name_list, None, empty, empty, scale, 1)
    bounds = _bounds(n, chunk)
    args = [(a, el[a:b], day[a:b], seconds[a:b], scale, fields[a:b], name_list[a:b], grid, tday, tsec, directory)
            for a, b in bounds]
    inputs = {"elements_sha256": _sha256(el, day, seconds), "times_sha256": _sha256(str(grid), tday, tsec),
              "forces_sha256": _sha256(json.dumps(fields, sort_keys=True)), "scale": scale, "data": directory}
    return _run(client, "predict", _predict_chunk, args, bounds, (n, count_out, 6), inputs, output)


def load(folder):
    """The ``(states, status)`` of a folder written with ``output=``: states
    float64 (objects, times, 6), status int32 (objects,). Raises
    ArgumentError naming the first chunk not yet written."""
    folder = os.fspath(folder)
    with open(os.path.join(folder, MANIFEST)) as f:
        manifest = json.load(f)
    if manifest.get("format") != FORMAT:
        raise ArgumentError(f"{folder}: unknown format {manifest.get('format')!r}", 16, "kesta.distributed.load")
    states = np.empty(manifest["shape"], dtype=np.float64)
    status = np.empty(manifest["shape"][0], dtype=np.int32)
    for i, (a, b) in enumerate(manifest["chunks"]):
        states_name, status_name = _chunk_names(i)
        if not os.path.exists(os.path.join(folder, states_name)):
            raise ArgumentError(f"{folder}: chunk {i} ({states_name}) is not written", 16, "kesta.distributed.load")
        states[a:b] = np.load(os.path.join(folder, states_name), mmap_mode="r")
        status[a:b] = np.load(os.path.join(folder, status_name))
    return states, status
