"""Runs the sample orbit determination (examples/od) in a scratch directory
and plots its residual RMS per iteration and access (od_residuals.png)."""
import os, pathlib, shutil, tempfile

import kesta
import kesta.plot

repo = pathlib.Path(__file__).resolve().parents[2]
data = kesta.Data(repo / "KESTA" / "files")
start = os.getcwd()
with tempfile.TemporaryDirectory() as run:
    for part in ("files", "observations"):
        shutil.copytree(repo / "examples" / "od" / part, pathlib.Path(run) / part)
    os.chdir(run)                                   # the settings name observations/ relative to here
    try:
        od = kesta.determine_orbits("files/input", "files/output", data=data)
    finally:
        os.chdir(start)
print(f"{len(od.iterations)} iterations, final total RMS {od.iterations[-1]['total_rms'] * 6378136.3:.3f} m")
kesta.plot.od_residuals(od.iterations, "od_residuals.png", access_names=["radar", "range", "GNSS", "GEO range rate", "MEO RA/Dec"])
