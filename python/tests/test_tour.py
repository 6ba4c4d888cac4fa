"""The README's Python tour as written, on the build: Debian's python3 in a
venv that sees python3-numpy, the build's wheel installed offline, the
library installed below the venv's prefix, then the tour's code, with no
ADLIB_LIBRARY and no PYTHONPATH. Only the paths are the test's: the build
folder is the one under test and the venv is made in a temporary folder."""

from __future__ import annotations

import os
import re
import subprocess
from pathlib import Path

import pytest

from conftest import REPO

pytestmark = pytest.mark.skipif(not (os.environ.get("ADLIB_WHEEL") and os.environ.get("ADLIB_BUILD_DIR")),
                                reason="needs the CMake build (ADLIB_WHEEL, ADLIB_BUILD_DIR)")


def tour():
    text = (REPO / "README.md").read_text()
    section = text[text.index("## Tour 3: Python"):]
    section = section[:section.index("\n## ", 1)]
    commands = re.search(r"```sh\n(.*?)```", section, re.S).group(1)
    script = re.search(r"```python\n(.*?)```", section, re.S).group(1)
    lines = [line.split("  #")[0].strip() for line in commands.splitlines()]
    return [line for line in lines if line], script


def test_the_tour_works_as_written_from_a_source_build(tmp_path):
    if not Path("/usr/bin/python3").exists():
        pytest.skip("no Debian python3")
    commands, script = tour()
    build = Path(os.environ["ADLIB_BUILD_DIR"])
    cmake = os.environ.get("ADLIB_CMAKE", "cmake")
    venv = tmp_path / "venv"
    env = {key: value for key, value in os.environ.items()
           if key not in ("ADLIB_LIBRARY", "PYTHONPATH", "VIRTUAL_ENV") and not key.startswith("PIP_")}
    ran = []
    for command in commands:
        if command.startswith("sudo "):
            continue  # the packages: the suite has them already
        # The tour's paths relative to the repository, as paths of this test.
        command = re.sub(r"(?<![\w/.])build/venv\b", "\0", command)
        command = re.sub(r"(?<![\w/.])build(?=/| )", str(build), command).replace("\0", str(venv))
        command = re.sub(r"^cmake ", f"{cmake} ", command)
        if command == f"{venv}/bin/python3":
            # The interpreter the tour starts: the tour's code goes to it.
            done = subprocess.run([command, "-c", script], cwd=REPO, env=env, capture_output=True, text=True)
        else:
            done = subprocess.run(command, shell=True, cwd=REPO, env=env, capture_output=True, text=True)
        if done.returncode != 0 and "ensurepip" in done.stdout + done.stderr:
            pytest.skip(f"no venv with pip here (python3-venv): {done.stderr.strip()}")
        assert done.returncode == 0, f"{command}:\n{done.stdout}{done.stderr}"
        ran.append(command)
    assert ran[-1] == f"{venv}/bin/python3", ran
    names = [line.split()[0] for line in done.stdout.splitlines() if " s  peak " in line]
    assert names == ["hello", "goodbye", "wait", "sorry", "five", "six", "seven"], done.stdout
