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


def best_of(repeat, call):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        call()
        best = min(best, time.perf_counter() - start)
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
    python = {}
    for threads in (1, 2):
        python[threads] = best_of(args.repeat, lambda: kesta.sgp4(cat, days, since_epoch="days", gravity=72,
                                                                    threads=threads, data=data))
    forces = kesta.ForceModel.full(50)
    epoch = np.datetime64("2021-03-01T00:00:00")
    day = best_of(args.repeat, lambda: kesta.predict([6878.137, 0.001, 97.4, 120, 90, 0], epoch, step=60,
                                                     count=1441, forces=forces, data=data))
    cpp = cpp_rates(args.cpp, args.objects, args.minutes, args.repeat) if os.path.exists(args.cpp) else {}

    print(f"SGP4 catalogue: {args.objects} objects x {args.minutes} minutes, TEME, WGS-72 (best of {args.repeat})")
    for threads in (1, 2):
        line = f"  {threads} thread{'s' if threads > 1 else ' '}: Python {python[threads]:8.3f} s " \
               f"({work / python[threads] / 1e6:6.2f} M object-minutes/s)"
        ref = cpp.get(f"BM_ApiSgp4Catalogue/{threads}/real_time")
        if ref:
            line += f"   C++ {ref:8.3f} s   Python rate / C++ rate {ref / python[threads]:.3f}"
        print(line)
    print(f"  2 threads / 1 thread (Python): {python[1] / python[2]:.2f}x")
    line = f"Numerical satellite-day (all forces, degree 50, 60 s output): Python {day * 1e3:.1f} ms"
    ref = cpp.get("BM_ApiPredictDay/real_time")
    if ref:
        line += f"   C++ {ref * 1e3:.1f} ms   Python / C++ {day / ref:.3f}"
    print(line)


if __name__ == "__main__":
    main()
