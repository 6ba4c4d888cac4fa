"""The package as users install it: offline with pip, or by the CMake install
beside the library; and how the library is found."""

from __future__ import annotations

import ctypes.util
import glob
import os
import shutil
import subprocess
import sys
import textwrap
import zipfile
from pathlib import Path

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


def _bare_venv(tmp_path) -> str:
    """A venv with pip alone, taken from Debian's pip wheel: no setuptools,
    no wheel, no system site packages."""
    wheels = sorted(glob.glob("/usr/share/python-wheels/pip-*.whl"))
    if not wheels:
        pytest.skip("no pip wheel in /usr/share/python-wheels (python3-pip-whl)")
    venv = tmp_path / "bare"
    subprocess.run([sys.executable, "-m", "venv", "--without-pip", str(venv)], check=True)
    python = str(venv / "bin" / "python")
    subprocess.run([python, f"{wheels[-1]}/pip", "install", "--quiet", "--no-index", wheels[-1]],
                   check=True, env=_pip_env())
    lacking = subprocess.run([python, "-c", "import setuptools"], capture_output=True)
    assert lacking.returncode != 0, "the bare venv has setuptools"
    lacking = subprocess.run([python, "-c", "import wheel"], capture_output=True)
    assert lacking.returncode != 0, "the bare venv has wheel"
    return python


def _debian_venv(tmp_path) -> str:
    venv = tmp_path / "debian"
    made = subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)],
                          capture_output=True, text=True)
    if made.returncode != 0:
        pytest.skip(f"no venv with pip here (python3-venv): {made.stderr.strip()}")
    return str(venv / "bin" / "python")


def _pip_env() -> dict:
    return {key: value for key, value in os.environ.items() if not key.startswith("PIP_")}


def _site_packages(python: str) -> str:
    return run_python(python, "import sysconfig; print(sysconfig.get_paths()['purelib'])")[0]


@pytest.mark.skipif(not os.environ.get("ADLIB_WHEEL"), reason="needs the CMake build's wheel (ADLIB_WHEEL)")
@pytest.mark.parametrize("make_venv", [_debian_venv, _bare_venv], ids=["debian-venv", "bare-venv"])
def test_pip_installs_the_wheel_and_the_source_offline(tmp_path, make_venv):
    wheel = Path(os.environ["ADLIB_WHEEL"])
    assert wheel.name == f"adlib-{adlib.__version__}-py3-none-any.whl" and zipfile.is_zipfile(wheel)
    python = make_venv(tmp_path)
    venv = Path(python).parents[1]
    # numpy is Debian's; the bare venv sees it only when the probe runs.
    numpy_path = {} if make_venv is _debian_venv else {"PYTHONPATH": os.path.dirname(os.path.dirname(
        __import__("numpy").__file__))}
    for source in (str(wheel), str(REPO / "python")):
        subprocess.run([python, "-m", "pip", "install", "--quiet", "--no-index", "--no-deps",
                        "--force-reinstall", source], check=True, env=_pip_env(), cwd=tmp_path)
        site = _site_packages(python)
        assert os.path.isfile(os.path.join(site, "adlib", "py.typed"))
        module, found, count = run_python(python, PROBE, ADLIB_LIBRARY=os.environ["ADLIB_LIBRARY"], **numpy_path)
        assert module.startswith(str(venv)) and int(count) > 0
        version = run_python(python, "import adlib; print(adlib.__version__)", **numpy_path)
        assert version == [adlib.__version__]
    # The library installed below the same prefix is found without help.
    if os.environ.get("ADLIB_BUILD_DIR"):
        subprocess.run([os.environ.get("ADLIB_CMAKE", "cmake"), "--install", os.environ["ADLIB_BUILD_DIR"],
                        "--prefix", str(venv), "--component", "runtime"], check=True, stdout=subprocess.DEVNULL)
        module, found, count = run_python(python, PROBE, **numpy_path)
        assert found.startswith(str(venv / "lib")) and int(count) > 0


def test_the_module_finds_the_library_below_its_own_prefix(tmp_path):
    # As the Debian packages lay them out: the module in
    # PREFIX/lib/python3/dist-packages, the library in PREFIX/lib/<multiarch>.
    prefix = tmp_path / "usr"
    site = prefix / "lib" / "python3" / "dist-packages"
    shutil.copytree(REPO / "python" / "adlib", site / "adlib", ignore=shutil.ignore_patterns("__pycache__"))
    multiarch = getattr(sys.implementation, "_multiarch", None) or "lib"
    folder = prefix / "lib" / multiarch if multiarch != "lib" else prefix / "lib"
    folder.mkdir(parents=True, exist_ok=True)
    shutil.copy(os.environ["ADLIB_LIBRARY"], folder / "libadlib.so.1")
    module, found, count = run_python(sys.executable, PROBE, PYTHONPATH=str(site))
    assert found == str(folder / "libadlib.so.1") and int(count) > 0
