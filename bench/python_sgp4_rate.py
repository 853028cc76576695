#!/usr/bin/python3
"""Rate of the SGP4 catalogue and of a numerical satellite-day from Python
against the same calls from C++ (bench/api_sgp4_bench.cpp).

    PYTHONPATH=build-tests/python bench/python_sgp4_rate.py \
        [--objects 20000] [--minutes 1440] [--repeat 3] [--cpp build-tests/bench/bench_api_sgp4_bench]

The catalogue is the shipped one (tests/fixtures/tle/catalogue.tle: near-
Earth and deep-space sets) repeated up to --objects objects, predicted at
1-minute steps from each object's epoch, TEME, WGS-72, on 1 and 2 threads.
The C++ figures come from the benchmark program run with the same sizes.
Prints object-minutes per second and the ratio Python / C++.
"""
import argparse
import json
import os
import pathlib
import subprocess
import time

import numpy as np

import kesta

REPO = pathlib.Path(__file__).resolve().parents[1]


def catalogue_text(objects):
    lines = (REPO / "tests/fixtures/tle/catalogue.tle").read_text().splitlines()
    blocks = ["\n".join(lines[k:k + 3]) for k in range(0, len(lines) - 2, 3)]
    return "\n".join(blocks[i % len(blocks)] for i in range(objects)) + "\n"


def best_of(repeat, call, clock=time.perf_counter):
    best = float("inf")
    for _ in range(repeat):
        start = clock()
        call()
        best = min(best, clock() - start)
    return best


def cpp_rates(program, objects, minutes, repeat):
    env = dict(os.environ, KESTA_BENCH_OBJECTS=str(objects), KESTA_BENCH_MINUTES=str(minutes))
    out = subprocess.run([program, "--benchmark_format=json", f"--benchmark_repetitions={repeat}",
                          "--benchmark_min_time=0.01"],
                         env=env, capture_output=True, text=True, check=True).stdout
    rates = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "aggregate":
            continue
        name = b["run_name"]
        seconds = b["real_time"] / {"ms": 1e3, "us": 1e6, "ns": 1e9, "s": 1.0}[b["time_unit"]]
        rates[name] = min(rates.get(name, float("inf")), seconds)
        cpu = b["cpu_time"] / {"ms": 1e3, "us": 1e6, "ns": 1e9, "s": 1.0}[b["time_unit"]]
        rates[name + "/cpu"] = min(rates.get(name + "/cpu", float("inf")), cpu)
    return rates


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--objects", type=int, default=20000)
    ap.add_argument("--minutes", type=int, default=1440)
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--cpp", default=str(REPO / "build-tests/bench/bench_api_sgp4_bench"))
    args = ap.parse_args()

    data = kesta.Data(REPO / "KESTA/files")
    cat = kesta.Catalogue.from_text(catalogue_text(args.objects))
    days = np.arange(args.minutes) / 1440.0
    work = args.objects * args.minutes
    # On one thread the work runs in the calling thread, whose CPU time is
    # also compared: on a loaded machine it is steadier than the wall clock.
    python = {1: float("inf"), 2: float("inf"), "cpu": float("inf")}
    day = float("inf")
    cpp = {}
    reused = (np.empty((len(cat), len(days), 6)), np.empty(len(cat), dtype=np.int32))
    forces = kesta.ForceModel.full(50)
    epoch = np.datetime64("2021-03-01T00:00:00")
    # Python and C++ runs alternate, so that a change of the machine's load
    # reaches both; the best of each is kept.
    for _ in range(args.repeat):
        for threads in (1, 2):
            python[threads] = min(python[threads], best_of(1, lambda: kesta.sgp4(
                cat, days, since_epoch="days", gravity=72, threads=threads, data=data)))
        python["cpu"] = min(python["cpu"], best_of(1, lambda: kesta.sgp4(
            cat, days, since_epoch="days", gravity=72, threads=1, data=data), clock=time.thread_time))
        # The same filling arrays of the caller's, as the C++ benchmark reuses its own.
        python["cpu_out"] = min(python.get("cpu_out", float("inf")), best_of(1, lambda: kesta.sgp4(
            cat, days, since_epoch="days", gravity=72, threads=1, data=data, out=reused), clock=time.thread_time))
        for threads in (1, 2):
            python[("out", threads)] = min(python.get(("out", threads), float("inf")), best_of(1, lambda: kesta.sgp4(
                cat, days, since_epoch="days", gravity=72, threads=threads, data=data, out=reused)))
        day = min(day, best_of(1, lambda: kesta.predict([6878.137, 0.001, 97.4, 120, 90, 0], epoch, step=60,
                                                        count=1441, forces=forces, data=data)))
        if os.path.exists(args.cpp):
            for name, seconds in cpp_rates(args.cpp, args.objects, args.minutes, 1).items():
                cpp[name] = min(cpp.get(name, float("inf")), seconds)

    print(f"SGP4 catalogue: {args.objects} objects x {args.minutes} minutes, TEME, WGS-72 (best of {args.repeat})")
    for threads in (1, 2):
        line = f"  {threads} thread{'s' if threads > 1 else ' '}: Python {python[threads]:8.3f} s " \
               f"({work / python[threads] / 1e6:6.2f} M object-minutes/s)"
        ref = cpp.get(f"BM_ApiSgp4Catalogue/{threads}/real_time")
        if ref:
            line += f"   C++ {ref:8.3f} s   Python rate / C++ rate {ref / python[threads]:.3f}"
        print(line)
    line = f"  1 thread, CPU time of the calling thread: Python {python['cpu']:8.3f} s"
    ref = cpp.get("BM_ApiSgp4Catalogue/1/real_time/cpu")
    if ref:
        line += f"   C++ {ref:8.3f} s   Python rate / C++ rate {ref / python['cpu']:.3f}"
    print(line)
    line = f"  1 thread, CPU time, out= arrays reused:    Python {python['cpu_out']:8.3f} s"
    if ref:
        line += f"   C++ {ref:8.3f} s   Python rate / C++ rate {ref / python['cpu_out']:.3f}"
    print(line)
    for threads in (1, 2):
        line = f"  {threads} thread{'s' if threads > 1 else ' '}, wall clock, out= arrays reused: Python " \
               f"{python[('out', threads)]:8.3f} s"
        ref2 = cpp.get(f"BM_ApiSgp4Catalogue/{threads}/real_time")
        if ref2:
            line += f"   Python rate / C++ rate {ref2 / python[('out', threads)]:.3f}"
        print(line)
    print(f"  2 threads / 1 thread (Python, wall clock): {python[1] / python[2]:.2f}x, "
          f"with out= {python[('out', 1)] / python[('out', 2)]:.2f}x")
    line = f"Numerical satellite-day (all forces, degree 50, 60 s output): Python {day * 1e3:.1f} ms"
    ref = cpp.get("BM_ApiPredictDay/real_time")
    if ref:
        line += f"   C++ {ref * 1e3:.1f} ms   Python / C++ {day / ref:.3f}"
    print(line)


if __name__ == "__main__":
    main()
