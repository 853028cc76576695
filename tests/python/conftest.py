"""Shared fixtures of the Python package tests.

Run from the repository root with the package of a build tree on the path:
    PYTHONPATH=build-tests/python /usr/bin/python3 -m pytest tests/python
The tests that compare with the command-line programs run the programs of
the same build tree (next to the python/ folder of the package), or of
$KESTA_BUILD_DIR.
"""
import os
import pathlib
import shutil
import subprocess

import pytest

import kesta

REPO = pathlib.Path(__file__).resolve().parents[2]
DATA_DIR = REPO / "KESTA" / "files"
FIXTURES = REPO / "tests" / "fixtures"


def build_dir():
    if os.environ.get("KESTA_BUILD_DIR"):
        return pathlib.Path(os.environ["KESTA_BUILD_DIR"])
    # <build>/python/kesta/_kesta*.so
    return pathlib.Path(kesta._kesta.__file__).resolve().parents[2]


@pytest.fixture(scope="session")
def data():
    return kesta.Data(DATA_DIR)


@pytest.fixture(scope="session")
def program():
    """Path of a built program, or skip when the build tree has none."""

    def find(name):
        path = build_dir() / name
        if not path.is_file():
            pytest.skip(f"{name} is not built in {build_dir()}")
        return path

    return find


@pytest.fixture
def run_dir(tmp_path):
    """A scratch working directory holding the link KESTA -> the data."""
    (tmp_path / "KESTA").symlink_to(REPO / "KESTA")
    return tmp_path


def run(args, cwd):
    result = subprocess.run([str(a) for a in args], cwd=cwd, capture_output=True, text=True, timeout=600)
    assert result.returncode == 0, result.stdout + result.stderr
    return result


__all__ = ["REPO", "DATA_DIR", "FIXTURES", "run", "shutil"]
