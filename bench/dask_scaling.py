#!/usr/bin/python3
"""Scaling of kesta.distributed on a Dask cluster of this machine.

    PYTHONPATH=build-tests/python bench/dask_scaling.py [--satellites 8] [--hours 24] [--repeat 15]

Prints, as JSON lines:

* ``numerical``: a list of satellites (full force model, field 8x8, the
  given hours at 60 s output), one satellite per task, wall time on one
  worker and on two workers (separate processes, one thread each) and the
  speedup; also the local call on one thread, and the share of a core
  each worker got (its CPU time over the wall time: below 1 on a machine
  loaded by other work, which then bounds the speedup).
* ``chunk``: one chunk of 100 SGP4 objects x 1,440 times (a day at 1 min,
  TEME, from the shipped catalogue) as a Dask task against the same call
  made locally: the task gathered (states sent back, 6.9 MB), the task
  returning only the status (as when workers write their chunks) with the
  time the work took inside it, and the local call; medians of --repeat.
  The overhead per chunk is the round trip beyond the work in the task,
  over the local call; and the round trip of an empty task.
* ``satellite_day``: CPU seconds of one satellite-day with the full model
  (field 50x50) locally, for the cost estimate of a catalogue.
* the load average of the machine before and after.

Workers listen on 127.0.0.1 only.
"""
import argparse
import json
import os
import pathlib
import statistics
import time

import numpy as np

import kesta
import kesta.distributed as kd

REPO = pathlib.Path(__file__).resolve().parents[1]
DATA = REPO / "KESTA" / "files"
EPOCH = np.datetime64("2021-03-01T00:00:00")


def satellites(n):
    rng = np.random.default_rng(7)
    a = rng.uniform(6900.0, 7400.0, n)
    e = rng.uniform(0.0005, 0.02, n)
    i = rng.uniform(20.0, 99.0, n)
    angles = rng.uniform(0.0, 360.0, (n, 3))
    return np.column_stack([a, e, i, angles])


def catalogue(objects):
    lines = [x for x in (REPO / "tests/fixtures/tle/catalogue.tle").read_text().splitlines() if x[:2] in ("1 ", "2 ")]
    pairs = list(zip(lines[0::2], lines[1::2]))
    text = "".join(f"{a}\n{b}\n" for a, b in (pairs * (objects // len(pairs) + 1))[:objects])
    return kesta.Catalogue.from_text(text)


def status_only(*args):
    """The chunk on the worker; returns its status and the seconds spent."""
    t0 = time.perf_counter()
    status = kd._sgp4_chunk(*args)[1]
    return status, time.perf_counter() - t0


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--satellites", type=int, default=8)
    p.add_argument("--hours", type=float, default=24.0)
    p.add_argument("--repeat", type=int, default=15)
    args = p.parse_args()
    from distributed import Client, LocalCluster

    print(json.dumps({"load_average_before": os.getloadavg()}), flush=True)
    data = kesta.Data(DATA)
    data.load_all()
    sats = satellites(args.satellites)
    forces = kesta.ForceModel.full(8)
    grid = dict(step=60.0, count=int(args.hours * 60) + 1, forces=forces)

    kesta.predict(sats[:1], EPOCH, data=data, step=60.0, count=3, forces=forces)  # tables read
    t0 = time.perf_counter()
    local, _ = kesta.predict(sats, EPOCH, data=data, **grid)
    local_s = time.perf_counter() - t0

    walls, cpu_share = {}, {}
    for workers in (1, 2):
        with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                          dashboard_address=None) as cluster, Client(cluster) as client:
            kd.predict(client, sats[:workers], EPOCH, data=str(DATA), step=60.0, count=3, forces=forces)  # warm
            times, shares = [], []
            for _ in range(max(1, args.repeat // 2)):
                cpu0 = sum(client.run(time.process_time).values())
                t0 = time.perf_counter()
                states, _ = kd.predict(client, sats, EPOCH, data=str(DATA), **grid)
                times.append(time.perf_counter() - t0)
                cpu = sum(client.run(time.process_time).values()) - cpu0
                shares.append(cpu / (workers * times[-1]))
                assert states.tobytes() == local.tobytes()
            walls[workers] = statistics.median(times)
            cpu_share[workers] = statistics.median(shares)
    print(json.dumps({"numerical": {"satellites": args.satellites, "hours": args.hours, "local_s": local_s,
                                    "one_worker_s": walls[1], "two_workers_s": walls[2],
                                    "speedup": walls[1] / walls[2],
                                    "cpu_share_one_worker": cpu_share[1], "cpu_share_two_workers": cpu_share[2]}}),
          flush=True)

    cat = catalogue(100)
    times = np.datetime64("2021-03-01T00:00:00") + np.arange(1440) * np.timedelta64(60, "s")
    t = kesta._mjd_array(times)
    chunk_args = (cat.lines(), t, True, "TEME", 72, None)
    with LocalCluster(n_workers=1, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None) as cluster, Client(cluster) as client:
        local_times, gathered, status_times, in_task, noop = [], [], [], [], []
        client.submit(kd._sgp4_chunk, *chunk_args, pure=False).result()  # warm
        for _ in range(args.repeat):
            t0 = time.perf_counter()
            kesta.sgp4(cat, times)
            local_times.append(time.perf_counter() - t0)
            t0 = time.perf_counter()
            client.submit(kd._sgp4_chunk, *chunk_args, pure=False).result()
            gathered.append(time.perf_counter() - t0)
            t0 = time.perf_counter()
            _, spent = client.submit(status_only, *chunk_args, pure=False).result()
            status_times.append(time.perf_counter() - t0)
            in_task.append(spent)
            t0 = time.perf_counter()
            client.submit(len, "", pure=False).result()
            noop.append(time.perf_counter() - t0)
    loc, gat, sta, ins = (statistics.median(x) for x in (local_times, gathered, status_times, in_task))
    # Overhead: the round trip of a task beyond the work done in it, against the local call.
    beyond = statistics.median(a - b for a, b in zip(status_times, in_task))
    print(json.dumps({"chunk": {"objects": 100, "times": 1440, "local_s": loc, "task_gathered_s": gat,
                                "task_status_only_s": sta, "work_in_task_s": ins, "round_trip_beyond_work_s": beyond,
                                "overhead_per_chunk": beyond / loc, "empty_task_s": statistics.median(noop),
                                "overhead_gathered": gat / loc - 1}}),
          flush=True)

    c0 = time.process_time()
    kesta.predict(sats[0], EPOCH, step=60.0, count=1441, forces=kesta.ForceModel.full(50), data=data)
    print(json.dumps({"satellite_day": {"cpu_s": time.process_time() - c0}}), flush=True)
    print(json.dumps({"load_average_after": os.getloadavg()}), flush=True)


if __name__ == "__main__":
    main()
