#!/usr/bin/env bash
# Runs split with --shard K/N give the whole run's files: for N = 1, 3 and 7
# the shards of a TLE catalogue run (two sets of options) and of the sample
# scenario run side by side through GNU parallel, each in a working
# directory of its own; their files are gathered into one folder (a file
# written by two shards fails the test), tools/merge-shards joins the shard
# files, and the result must equal the whole run's folder byte for byte
# (diff -r). SOURCE_DATE_EPOCH, set once for every run as a job array's
# tasks would get it, fixes the OEMs' creation time. Every shard's closing
# line must name it. The merge tool must refuse an incomplete set of shard
# files.
#
#   shard_runs.sh TLE_PREDICTION SCENARIO_PREDICTION REPOSITORY WORK_FOLDER
set -euo pipefail

tle_exe=$1 scenario_exe=$2 repo=$3 work=$4
merge=$repo/tools/merge-shards
catalogue=$repo/tests/fixtures/tle/catalogue.tle

# The OEM files carry their creation time: one value for every run.
export SOURCE_DATE_EPOCH=1700000000
command -v parallel > /dev/null || { echo "GNU parallel is not installed (tools/install-deps)"; exit 1; }
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A working directory with the shipped data and, for the scenario, its input.
prepare() {  # DIR KIND
  mkdir -p "$1"
  ln -s "$repo/KESTA" "$1/KESTA"
  if [ "$2" = scenario ]; then cp -r "$repo/examples/scenario/files" "$1/files"; fi
}

# One run (whole or one shard) of a case in DIR; console on DIR/console.txt.
cat > "$work/run.sh" <<EOF
#!/usr/bin/env bash
set -euo pipefail
dir=\$1 kind=\$2; shift 2
cd "\$dir"
case \$kind in
  tle_j2000) exec "$tle_exe" "$catalogue" 0 1 0.25 1 --grav 72 --pv0 --kpl0 --oem "\$@" > console.txt ;;
  tle_teme_mjd) exec "$tle_exe" "$catalogue" 58000 58001 0.125 2 --kpl0 --pv0 --threads 2 "\$@" > console.txt ;;
  scenario) exec "$scenario_exe" --oem "\$@" > console.txt ;;
esac
EOF
chmod +x "$work/run.sh"

for kind in tle_j2000 tle_teme_mjd scenario; do
  whole=$work/$kind/whole
  prepare "$whole" $kind
  "$work/run.sh" "$whole" $kind || { fail "$kind: the whole run failed"; continue; }
  for n in 1 3 7; do
    base=$work/$kind/$n
    for ((k = 0; k < n; k++)); do prepare "$base/shard_$k" $kind; done
    if ! parallel --will-cite --halt now,fail=1 -j 2 "$work/run.sh" "$base/shard_{}" $kind --shard {}/$n \
         ::: $(seq 0 $((n - 1))); then
      fail "$kind, $n shards: a shard run failed"
      continue
    fi
    # The union of the shards' files; no file may come from two shards.
    union=$base/union
    prepare "$union" $kind
    for ((k = 0; k < n; k++)); do
      grep -q "^ ^_^ shard $k/$n: " "$base/shard_$k/console.txt" ||
        fail "$kind, shard $k/$n: no closing line naming the shard"
      (cd "$base/shard_$k" && find files/output -type f) | while read -r file; do
        if [ -e "$union/$file" ]; then
          echo "FAIL: $kind, $n shards: $file written by two shards"
          touch "$work/duplicate"
        fi
        mkdir -p "$(dirname "$union/$file")"
        cp "$base/shard_$k/$file" "$union/$file"
      done
    done
    if [ -e "$work/duplicate" ]; then failures=$((failures + 1)); rm "$work/duplicate"; fi
    if [ $kind = scenario ] && [ $n = 3 ]; then
      # Shard 1 holds the second satellite and the accesses observing it
      # (accesses 2 and 7 of the sample), whatever observes them.
      held=$(cd "$base/shard_1" && find files/output -type f | sort | tr '\n' '|')
      expected="files/output/obsData/access_GEO_equatorial_Kashgar.txt|"
      expected+="files/output/obsData/access_GEO_equatorial_none.txt|"
      expected+="files/output/oem/GEO_equatorial.oem|"
      [ "$held" = "$expected" ] || fail "scenario, shard 1/3 wrote $held"
    fi
    if [ $kind != scenario ] && [ $n = 3 ]; then
      # A set with a shard file missing is refused and nothing is written.
      incomplete=$base/incomplete
      cp -r "$union/files/output" "$incomplete"
      rm "$incomplete/TLEPV0.shard-1-of-3.txt"
      status=0
      "$merge" "$incomplete" > /dev/null 2> "$base/incomplete.err" || status=$?
      [ $status = 1 ] || fail "$kind: merge of an incomplete set ended with $status, not 1"
      grep -q "TLEPV0.txt: 1 of 3 shard files missing (shards 1)" "$base/incomplete.err" ||
        fail "$kind: merge of an incomplete set: $(cat "$base/incomplete.err")"
      [ ! -e "$incomplete/TLEPV0.txt" ] || fail "$kind: an incomplete set was merged"
    fi
    "$merge" --remove "$union/files/output" > "$base/merge.out" || fail "$kind, $n shards: merge failed"
    if diff -r "$whole/files" "$union/files" > "$base/diff.txt"; then
      files=$(find "$whole/files/output" -type f | wc -l)
      echo "ok: $kind, $n shards: union byte-identical to the whole run ($files files)"
    else
      fail "$kind, $n shards: union differs from the whole run"
      head -20 "$base/diff.txt"
    fi
  done
done

if [ $failures -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
rm -rf "$work"
