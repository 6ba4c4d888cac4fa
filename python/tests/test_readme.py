"""The README's Python example runs as printed (without matplotlib it says so)."""

from __future__ import annotations

import os
import re
import subprocess
import sys

from conftest import EXAMPLE_VOICE, REPO


def test_the_readme_script_prints_every_item_of_the_example_voice():
    readme = (REPO / "README.md").read_text()
    section = readme[readme.index("## Using it from Python"):]
    script = re.search(r"```python\n(.*?)```", section, re.S).group(1)
    assert len(script.splitlines()) <= 10
    env = dict(os.environ, PYTHONPATH=str(REPO / "python"), MPLBACKEND="Agg")
    done = subprocess.run([sys.executable, "-c", script], cwd=EXAMPLE_VOICE.parents[1], env=env,
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert [line.split()[0] for line in lines if " s  peak " in line] == [
        "hello", "goodbye", "wait", "sorry", "five", "six", "seven"]
