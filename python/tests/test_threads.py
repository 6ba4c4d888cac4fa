"""One stream shared among threads: requests and close take turns."""

from __future__ import annotations

import os
import subprocess
import sys
from pathlib import Path


def test_closing_while_another_thread_reads_and_two_readers_of_one_stream(tmp_path):
    # In a process of its own: on a closed file a read crashes the interpreter.
    script = Path(__file__).with_name("stream_race.py")
    done = subprocess.run([sys.executable, str(script), os.environ["ADLIB_LIBRARY"], "2000"],
                          capture_output=True, text=True, env=dict(os.environ, ADLIB_RACE_TMP=str(tmp_path)))
    assert done.returncode == 0, f"status {done.returncode}\n{done.stdout}\n{done.stderr}"
    assert "0 faults" in done.stdout
