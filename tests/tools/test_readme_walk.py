#!/usr/bin/python3
"""Walks the README as a new user would, on a fresh clone.

    tests/tools/test_readme_walk.py [BUILD_DIR]

Every fenced block of the README opened with ```sh is a command a reader
runs; the walk runs them in the README's order, each with bash (-e, -u,
pipefail) from the root of a fresh `git clone` of this repository (its
committed state) in a temporary directory. Each block must exit 0 and leave
`git status --porcelain` of the clone empty. Blocks opened with ```shell are
shown to the reader but not run (the set-up and full-test commands, network
downloads, commands that replace data files).

The clone uses programs already built in BUILD_DIR (default: build-tests
beside this repository's root, or $KESTA_WALK_BUILD): its build/ is a
directory of links to them (the four programs, tools/fitspec and the
benchmarks), so what the examples write lands in the clone's build/, which
git ignores. Prints one line per block and a closing
"walk: N passed, N failed"; exits 1 when a block failed.
"""

import os
import re
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PROGRAMS = ["orbit_prediction", "tle_prediction", "scenario_prediction", "orbit_determination"]
BLOCK_TIMEOUT_S = 150


def shell_blocks(text):
    """The ```sh blocks of a Markdown text, in order, as (line number, code)."""
    blocks = []
    for match in re.finditer(r"^[ \t]*```sh[ \t]*\n(.*?)^[ \t]*```[ \t]*$", text, re.M | re.S):
        line = text.count("\n", 0, match.start()) + 1
        blocks.append((line, match.group(1)))
    return blocks


def link_build(build, clone_build):
    """clone_build/ as links to the programs built in `build`."""
    os.makedirs(os.path.join(clone_build, "tools"))
    os.makedirs(os.path.join(clone_build, "bench"))
    wanted = [name for name in PROGRAMS] + [os.path.join("tools", "fitspec")]
    bench = os.path.join(build, "bench")
    if os.path.isdir(bench):
        wanted += [os.path.join("bench", n) for n in sorted(os.listdir(bench)) if n.startswith("bench_")]
    missing = []
    for name in wanted:
        source = os.path.join(build, name)
        if os.path.isfile(source) and os.access(source, os.X_OK):
            os.symlink(source, os.path.join(clone_build, name))
        elif not name.startswith("bench"):
            missing.append(name)
    return missing


def git_status(clone):
    return subprocess.run(["git", "status", "--porcelain"], cwd=clone, capture_output=True, text=True,
                          check=True).stdout


def main(argv):
    build = argv[1] if len(argv) > 1 else os.environ.get("KESTA_WALK_BUILD", os.path.join(REPO, "build-tests"))
    build = os.path.abspath(build)
    with tempfile.TemporaryDirectory(prefix="kesta_readme_walk_") as tmp:
        clone = os.path.join(tmp, "clone")
        subprocess.run(["git", "clone", "--quiet", REPO, clone], check=True)
        with open(os.path.join(clone, "README.md"), encoding="utf-8") as handle:
            blocks = shell_blocks(handle.read())
        if not blocks:
            print("walk: the README has no ```sh block", file=sys.stderr)
            return 1
        missing = link_build(build, os.path.join(clone, "build"))
        if missing:
            print(f"walk: not built in {build}: {', '.join(missing)}", file=sys.stderr)
            return 1
        env = {k: v for k, v in os.environ.items() if k != "KESTA_DATA_DIR"}
        passed = failed = 0
        for line, code in blocks:
            start = time.monotonic()
            try:
                run = subprocess.run(["bash", "-euo", "pipefail", "-c", code], cwd=clone, env=env,
                                     capture_output=True, text=True, timeout=BLOCK_TIMEOUT_S)
                status, output = run.returncode, run.stdout + run.stderr
            except subprocess.TimeoutExpired:
                status, output = "timeout", ""
            dirty = git_status(clone)
            ok = status == 0 and not dirty
            seconds = time.monotonic() - start
            print(f"{'ok  ' if ok else 'FAIL'} README.md:{line} ({seconds:.1f} s): {code.strip().splitlines()[0]}")
            if ok:
                passed += 1
                continue
            failed += 1
            if status != 0:
                print(f"  exit status {status}; last output:\n" + "\n".join(output.splitlines()[-15:]))
            if dirty:
                print("  left in the clone (git status --porcelain):\n" + dirty)
        print(f"walk: {passed} passed, {failed} failed")
        return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
