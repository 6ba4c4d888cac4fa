"""The package as users install it: offline with pip, or by the CMake install
beside the library; and how the library is found."""

from __future__ import annotations

import ctypes.util
import os
import shutil
import subprocess
import sys
import textwrap

import pytest

import adlib
from conftest import EXAMPLE_VOICE, REPO

# Loads one clip and says where the library came from.
PROBE = textwrap.dedent(f"""
    import adlib
    samples = adlib.load_file({str(EXAMPLE_VOICE / "hello.wav")!r})
    print(adlib.__file__)
    print(adlib.library_path())
    print(len(samples))
""")


def run_python(python: str, script: str, **environment: str) -> list:
    env = {key: value for key, value in os.environ.items()
           if key not in ("ADLIB_LIBRARY", "PYTHONPATH") and not key.startswith("PIP_")}
    env.update(environment)
    done = subprocess.run([python, "-c", script], capture_output=True, text=True, env=env, cwd="/")
    assert done.returncode == 0, done.stderr
    return done.stdout.splitlines()


def test_the_library_is_found_by_the_variable_or_refused_with_what_was_tried(tmp_path):
    library = os.environ["ADLIB_LIBRARY"]
    module, found, count = run_python(sys.executable, PROBE, PYTHONPATH=str(REPO / "python"), ADLIB_LIBRARY=library)
    assert found == library and int(count) > 0
    missing = str(tmp_path / "libadlib.so.1")
    script = "import adlib\ntry:\n    adlib.load_library()\nexcept adlib.LibraryNotFound as e:\n    print(e)"
    message = "\n".join(run_python(sys.executable, script, PYTHONPATH=str(REPO / "python"), ADLIB_LIBRARY=missing))
    assert missing in message and "ADLIB_LIBRARY" in message
    # Without the variable: the package's folder, then the system's loader
    # (unless this host has the library installed, which it would load).
    if ctypes.util.find_library("adlib"):
        return
    message = "\n".join(run_python(sys.executable, script, PYTHONPATH=str(REPO / "python"),
                                   LD_LIBRARY_PATH=str(tmp_path)))
    assert "the system's loader" in message and "ADLIB_LIBRARY: not set" in message


def test_a_second_copy_of_the_library_is_refused(tmp_path):
    adlib.load_library()
    copy = tmp_path / "libadlib.so.1"
    shutil.copy(os.environ["ADLIB_LIBRARY"], copy)
    with pytest.raises(RuntimeError, match="one process uses one copy"):
        adlib.load_library(copy)
    assert adlib.load_library(os.environ["ADLIB_LIBRARY"]) is adlib.load_library()


@pytest.mark.skipif(not os.environ.get("ADLIB_BUILD_DIR"), reason="needs the CMake build (ADLIB_BUILD_DIR)")
def test_the_cmake_install_places_a_module_that_finds_the_installed_library(tmp_path):
    cmake, build = os.environ.get("ADLIB_CMAKE", "cmake"), os.environ["ADLIB_BUILD_DIR"]
    prefix = tmp_path / "prefix"
    for extra in ([], ["--component", "python"]):
        subprocess.run([cmake, "--install", build, "--prefix", str(prefix), *extra],
                       check=True, stdout=subprocess.DEVNULL)
    moved = tmp_path / "moved"
    prefix.rename(moved)  # the hint is relative: the tree may move
    site = next(moved.glob("**/dist-packages"))
    module, found, count = run_python(sys.executable, PROBE, PYTHONPATH=str(site))
    assert module.startswith(str(site)) and found.startswith(str(moved)) and int(count) > 0
    assert (site / "adlib" / "py.typed").is_file()


def test_pip_installs_the_package_offline_into_a_venv(tmp_path):
    source = tmp_path / "source"
    shutil.copytree(REPO / "python", source, ignore=shutil.ignore_patterns("tests", "build", "*.egg-info",
                                                                            "__pycache__"))
    venv = tmp_path / "venv"
    made = subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)],
                          capture_output=True, text=True)
    if made.returncode != 0:
        pytest.skip(f"no venv with pip here (python3-venv): {made.stderr.strip()}")
    python = str(venv / "bin" / "python")
    env = {key: value for key, value in os.environ.items() if not key.startswith("PIP_")}
    subprocess.run([python, "-m", "pip", "install", "--quiet", "--no-index", "--no-build-isolation", str(source)],
                   check=True, env=env, cwd=tmp_path)
    module, found, count = run_python(python, PROBE, ADLIB_LIBRARY=os.environ["ADLIB_LIBRARY"])
    assert module.startswith(str(venv)) and int(count) > 0
    assert any(venv.glob("lib/python3*/site-packages/adlib/py.typed"))
