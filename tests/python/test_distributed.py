"""kesta.distributed on a real Dask cluster of this machine.

A scheduler and two workers are started as separate processes (the dask
command-line programs, listening on 127.0.0.1 only) for this module and
killed at its end. Every result is compared bit for bit with the local
single-process call.
"""
import concurrent.futures
import os
import pathlib
import subprocess
import sys
import time

import numpy as np
import pytest

import kesta
from conftest import DATA_DIR, FIXTURES

distributed = pytest.importorskip("distributed")
import kesta.distributed as kd  # noqa: E402

CATALOGUE = FIXTURES / "tle" / "catalogue.tle"
START_UP_S = 90
EPOCH = np.datetime64("2021-03-01T00:00:00")
# A day at 10 min from each element set's epoch.
MINUTES = np.arange(145) * 10.0
SGP4 = dict(since_epoch="minutes", frame="J2000", data=DATA_DIR)
pytestmark = pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")


# ---- the cluster ---------------------------------------------------------------

class Cluster:
    def __init__(self, folder):
        self.folder = folder
        self.processes = []
        self.env = dict(os.environ)
        package_root = str(pathlib.Path(kesta.__file__).resolve().parents[1])
        self.env["PYTHONPATH"] = os.pathsep.join(filter(None, [package_root, os.environ.get("PYTHONPATH")]))
        self.scheduler_file = folder / "scheduler.json"

    def _start(self, module, args, log):
        process = subprocess.Popen([sys.executable, "-m", module, *args], cwd=self.folder, env=self.env,
                                   stdout=open(self.folder / log, "w"), stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL)
        self.processes.append(process)
        return process

    def start_scheduler(self):
        self._start("distributed.cli.dask_scheduler",
                    ["--host", "127.0.0.1", "--port", "0", "--no-dashboard", "--idle-timeout", "600",
                     "--scheduler-file", str(self.scheduler_file)], "scheduler.log")
        deadline = time.monotonic() + START_UP_S
        while not self.scheduler_file.exists():
            if time.monotonic() > deadline or self.processes[0].poll() is not None:
                raise RuntimeError("the scheduler did not start:\n" + (self.folder / "scheduler.log").read_text())
            time.sleep(0.2)

    def start_worker(self, name):
        return self._start("distributed.cli.dask_worker",
                           ["--scheduler-file", str(self.scheduler_file), "--host", "127.0.0.1", "--no-nanny",
                            "--nthreads", "1", "--no-dashboard", "--name", name, "--death-timeout", "60",
                            "--local-directory", str(self.folder / name)], f"{name}.log")

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.kill()
        for process in self.processes:
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass


@pytest.fixture(scope="module")
def cluster(tmp_path_factory):
    folder = tmp_path_factory.mktemp("dask")
    c = Cluster(folder)
    try:
        c.start_scheduler()
        c.start_worker("w0")
        c.start_worker("w1")
        yield c
    finally:
        c.stop()


@pytest.fixture(scope="module")
def client(cluster):
    with distributed.Client(scheduler_file=str(cluster.scheduler_file), timeout=START_UP_S) as c:
        c.wait_for_workers(2, timeout=START_UP_S)
        for address in c.scheduler_info()["workers"]:
            assert address.startswith("tcp://127.0.0.1:")
        yield c


# ---- inputs ------------------------------------------------------------------------

def checksum(line):
    return str(sum(int(ch) if ch.isdigit() else ch == "-" for ch in line[:68]) % 10)


def perturbed_catalogue(copies):
    """The shipped catalogue repeated ``copies`` times, copy k turned in node
    and mean anomaly (degrees) by amounts growing with k, every set numbered
    afresh (checksums recomputed)."""
    lines = [line for line in CATALOGUE.read_text().splitlines() if line[:2] in ("1 ", "2 ")]
    pairs = list(zip(lines[0::2], lines[1::2]))
    out = []
    number = 10000
    for k in range(copies):
        for l1, l2 in pairs:
            number += 1
            raan = (float(l2[17:25]) + 7.3 * k) % 360.0
            anomaly = (float(l2[43:51]) + 13.1 * k) % 360.0
            a = f"1 {number:05d}" + l1[7:68]
            b = f"2 {number:05d}" + l2[7:17] + f"{raan:8.4f}" + l2[25:43] + f"{anomaly:8.4f}" + l2[51:68]
            out.append(a + checksum(a))
            out.append(b + checksum(b))
    return "\n".join(out) + "\n"


@pytest.fixture(scope="module")
def catalogue():
    text = perturbed_catalogue(61)  # 33 x 61 = 2013 sets
    cat = kesta.Catalogue.from_text(text)
    assert len(cat) == 2013
    return cat


@pytest.fixture(scope="module")
def catalogue_local(catalogue):
    return kesta.sgp4(catalogue, MINUTES, **SGP4)


SATELLITES = np.array([[6878.137, 0.001, 97.4, 120, 90, 0],
                       [7000.0, 0.002, 51.6, 10, 20, 30],
                       [7200.0, 0.01, 55.0, 200, 40, 60],
                       [26560.0, 0.01, 55.0, 300, 0, 90],
                       [42164.0, 0.0002, 0.05, 0, 0, 120],
                       [26600.0, 0.7, 63.4, 250, 270, 10],
                       [6470.0, 0.001, 30.0, 0, 0, 0],  # perigee below 100 km: stops at once
                       [8000.0, 0.05, 98.0, 45, 45, 45]])
FORCES = kesta.ForceModel.full(8)
NUMERICAL = dict(step=300.0, count=289, forces=FORCES)  # a day


@pytest.fixture(scope="module")
def numerical_local():
    states, status = kesta.predict(SATELLITES, EPOCH, data=DATA_DIR, **NUMERICAL)
    assert status[6] == 1 and (status[:6] == 0).all()
    return states, status


def same(a, b):
    """Bit for bit, NaNs in the same places."""
    return a.shape == b.shape and a.dtype == b.dtype and a.tobytes() == b.tobytes()


# ---- gathered results ------------------------------------------------------------

def test_catalogue_gathered_equals_local(client, catalogue, catalogue_local):
    states, status = kd.sgp4(client, catalogue, MINUTES, **SGP4, chunk=100)
    assert same(states, catalogue_local[0]) and same(status, catalogue_local[1])
    # The catalogue holds sets that fail to start and to propagate, and they fail alike.
    assert set(np.unique(status)) == {0, 1, 2} and (status == 0).sum() > 1500
    # Both workers took part and each keeps one Data for the directory.
    cached = client.run(kd.cached_data_directories)
    assert len(cached) == 2 and all(v == [str(DATA_DIR) + "/"] for v in cached.values())


def test_satellite_list_gathered_and_written_equal_local(client, numerical_local, tmp_path):
    states, status = kd.predict(client, SATELLITES, EPOCH, data=DATA_DIR, **NUMERICAL)
    assert same(states, numerical_local[0]) and same(status, numerical_local[1])
    manifest = kd.predict(client, SATELLITES, EPOCH, data=DATA_DIR, chunk=3, output=tmp_path, **NUMERICAL)
    assert manifest["chunks"] == [[0, 3], [3, 6], [6, 8]] and manifest["shape"] == [8, 289, 6]
    states, status = kd.load(tmp_path)
    assert same(states, numerical_local[0]) and same(status, numerical_local[1])


def test_data_is_read_once_per_worker(client, numerical_local):
    def identities():
        return {k: id(v) for k, v in kd._worker_data.items()}

    before = client.run(identities)
    kd.predict(client, SATELLITES[:2], EPOCH, data=DATA_DIR, **NUMERICAL)
    assert client.run(identities) == before


def test_bad_input_is_refused_before_any_task(client):
    with pytest.raises(kesta.ArgumentError):
        kd.predict(client, SATELLITES[:, :5], EPOCH, step=60, count=2)
    with pytest.raises(kesta.ArgumentError):
        kd.sgp4(client, CATALOGUE, MINUTES, since_epoch="minutes", chunk=0)


def test_data_directory_missing_on_the_workers(client, tmp_path):
    # The caller lacks it too, so the workers are the ones to say so.
    with pytest.raises(kesta.DataFileError, match="nowhere"):
        kd.predict(client, SATELLITES[:2], EPOCH, step=60, count=2, data=tmp_path / "nowhere")


# ---- written chunks and resume --------------------------------------------------

def test_written_chunks_resume_and_skip_stale_temporaries(client, catalogue, catalogue_local, tmp_path):
    out = tmp_path / "run"
    manifest = kd.sgp4(client, catalogue, MINUTES, **SGP4, chunk=250, output=out)
    assert manifest["written"] == 9 and manifest["shape"] == [2013, 145, 6]
    assert manifest["chunks"][-1] == [2000, 2013]
    states, status = kd.load(out)
    assert same(states, catalogue_local[0]) and same(status, catalogue_local[1])

    # Chunk 3 lost (only a half-written temporary left), chunk 5 killed
    # between its two renames (status there, states not): both are redone,
    # the others are left untouched.
    (out / "states-000003.npy").unlink()
    (out / "status-000003.npy").unlink()
    (out / ".states-000003.npy.0123abcd.tmp").write_bytes(b"\x93NUMPY half")
    (out / "states-000005.npy").unlink()
    kept = {p.name: p.stat().st_mtime_ns for p in out.glob("states-*.npy")}
    with pytest.raises(kesta.ArgumentError, match="chunk 3"):
        kd.load(out)
    again = kd.sgp4(client, catalogue, MINUTES, **SGP4, chunk=250, output=out)
    assert again["written"] == 2
    assert {p.name: p.stat().st_mtime_ns for p in out.glob("states-*.npy") if p.name in kept} == kept
    states, status = kd.load(out)
    assert same(states, catalogue_local[0]) and same(status, catalogue_local[1])
    # Nothing left to do.
    again = kd.sgp4(client, catalogue, MINUTES, **SGP4, chunk=250, output=out)
    assert again["written"] == 0

    # A folder of another run is refused, not mixed.
    with pytest.raises(kesta.ArgumentError, match="another run"):
        kd.sgp4(client, catalogue, MINUTES[:10], **SGP4, chunk=250, output=out)
    with pytest.raises(kesta.ArgumentError, match="another run"):
        kd.sgp4(client, catalogue, MINUTES, **SGP4, chunk=100, output=out)


# ---- a worker killed during a run --------------------------------------------------

def run_killing_a_worker(client, cluster, name, work):
    """Starts a third worker, runs ``work()`` and kills that worker (SIGKILL)
    once it is busy with a task and some task has finished elsewhere."""
    victim = cluster.start_worker(name)
    deadline = time.monotonic() + START_UP_S
    while not (address := next((a for a, w in client.scheduler_info()["workers"].items() if w.get("name") == name),
                               None)):
        assert time.monotonic() < deadline and victim.poll() is None, f"worker {name} did not start"
        time.sleep(0.2)
    with concurrent.futures.ThreadPoolExecutor(1) as pool:
        future = pool.submit(work)
        deadline = time.monotonic() + 60
        while not client.processing(workers=[address]).get(address):
            assert time.monotonic() < deadline and not future.done(), "the third worker got no task"
            time.sleep(0.02)
        victim.kill()
        assert not future.done()
        victim.wait(timeout=10)
        return future.result(timeout=120)


def test_worker_killed_mid_run_satellites(client, cluster, numerical_local):
    states, status = run_killing_a_worker(
        client, cluster, "victim-a", lambda: kd.predict(client, SATELLITES, EPOCH, data=DATA_DIR, **NUMERICAL))
    assert same(states, numerical_local[0]) and same(status, numerical_local[1])


def test_worker_killed_mid_run_written_catalogue(client, cluster, catalogue, catalogue_local, tmp_path):
    out = tmp_path / "run"
    manifest = run_killing_a_worker(
        client, cluster, "victim-b",
        lambda: kd.sgp4(client, catalogue, MINUTES, **SGP4, chunk=50, output=out))
    assert manifest["written"] == 41
    states, status = kd.load(out)
    assert same(states, catalogue_local[0]) and same(status, catalogue_local[1])


def test_refused_satellite_refuses_the_call_as_locally(client):
    bad = SATELLITES.copy()
    bad[5, 1] = 1.5  # a hyperbola
    with pytest.raises(kesta.ArgumentError) as local:
        kesta.predict(bad, EPOCH, data=DATA_DIR, **NUMERICAL)
    with pytest.raises(kesta.ArgumentError) as remote:
        kd.predict(client, bad, EPOCH, data=DATA_DIR, **NUMERICAL)
    assert str(remote.value) == str(local.value) and "satellite 6:" in str(local.value)
    # Checked on the worker too (a client without the data checks nothing
    # itself): the satellite keeps its number in the whole list.
    day, seconds, _ = kesta._split_epochs(np.repeat(EPOCH, 4))
    with pytest.raises(kesta.ArgumentError) as worker:
        client.submit(kd._predict_chunk, 4, bad[4:8], day, seconds, "UTC",
                      [{n: getattr(FORCES, n) for n in kesta.ForceModel._FIELDS}] * 4, [""] * 4,
                      (day[0], seconds[0], 60.0, 2), np.zeros(0), np.zeros(0), str(DATA_DIR)).result()
    assert str(worker.value).startswith("satellite 6:")
