"""Predicts the shipped TLE catalogue for one day from each epoch, every
10 minutes, in J2000 (run from the repository root, or give the TLE file)."""
import sys

import numpy as np

import kesta

catalogue = kesta.read_tle(sys.argv[1] if len(sys.argv) > 1 else "tests/fixtures/tle/catalogue.tle")
days = np.arange(145) / 144.0                     # one day by 10 min, days since each epoch
states, status = kesta.sgp4(catalogue, days, since_epoch="days", frame="J2000", gravity=72, threads=2)
print(f"{states.shape} states (objects, times, 6) in km and km/s; {(status == 0).sum()} objects complete")
print("first object at epoch:", np.round(states[0, 0], 6))
