"""Predicts a sun-synchronous satellite for one day with every force of the
model, then plots its ground track and altitude (ground_track.png)."""
import numpy as np

import kesta
import kesta.plot

forces = kesta.ForceModel.full(50, drag_area_to_mass=0.01, f107=150, reflectivity=0.3, radiation_area_to_mass=0.01)
epoch = np.datetime64("2021-03-01T00:00:00")      # UTC
elements = [6878.137, 0.001, 97.4, 120, 90, 0]     # a km, e, i, RAAN, argp, M in degrees
states, status = kesta.predict(elements, epoch, step=60, count=1441, forces=forces)
times = epoch + np.arange(1441) * np.timedelta64(60, "s")
print("final J2000 state (km, km/s):", np.round(states[-1], 6), "status", status)
kesta.plot.ground_track(states, times, "ground_track.png", title="SSO, all forces")
