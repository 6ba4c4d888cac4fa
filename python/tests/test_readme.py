"""The Python examples of the README's tour and of docs/python.md run as
printed (without matplotlib the latter says so)."""

from __future__ import annotations

import os
import re
import subprocess
import sys

import pytest

from conftest import EXAMPLE_VOICE, REPO


@pytest.mark.parametrize("page, heading", [
    ("README.md", "## Tour 3: Python"),
    ("docs/python.md", "# The Python module"),
])
def test_the_example_prints_every_item_of_the_example_voice(page, heading):
    text = (REPO / page).read_text()
    section = text[text.index(heading):]
    script = re.search(r"```python\n(.*?)```", section, re.S).group(1)
    assert len(script.splitlines()) <= 10
    env = dict(os.environ, PYTHONPATH=str(REPO / "python"), MPLBACKEND="Agg")
    done = subprocess.run([sys.executable, "-c", script], cwd=EXAMPLE_VOICE.parents[1], env=env,
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert [line.split()[0] for line in lines if " s  peak " in line] == [
        "hello", "goodbye", "wait", "sorry", "five", "six", "seven"]
