#!/usr/bin/env bash
# Regenerates observations/ of the orbit-determination example: runs
# scenario_prediction on the true orbits (truth/object_satellites.txt) with
# the example's scenario, stations and accesses, and keeps the observation
# files of the accesses the settings use, under short names.
# Usage: examples/od/make_observations.sh <build directory>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$repo/build}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/files/input"
cp "$here"/files/input/object_{satelliteScenario,stations,accesses}.txt "$work/files/input/"
cp "$here/truth/object_satellites.txt" "$work/files/input/"
ln -s "$repo/KESTA" "$work/KESTA"
(cd "$work" && "$build/scenario_prediction" > /dev/null)
obs="$work/files/output/obsData"
cp "$obs/access_LEO_drag_Beijing.txt" "$here/observations/leo_beijing_radar.txt"
cp "$obs/access_LEO_drag_Sanya_south.txt" "$here/observations/leo_sanya_range.txt"
cp "$obs/access_LEO_drag_GEO_equatorial.txt" "$here/observations/leo_from_geo_range_rate.txt"
cp "$obs/access_LEO_drag_MEO_cartesian.txt" "$here/observations/leo_from_meo_radec.txt"
cp "$obs/access_MEO_cartesian_none.txt" "$here/observations/meo_gnss.txt"
echo "observations written to $here/observations"
