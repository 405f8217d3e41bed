"""The program under test as a process of its own."""
import os
import signal
import subprocess
import time
from pathlib import Path

from . import config


class Shell:
    """One running copy; ended, with everything it started, by stop()."""

    def __init__(self, *args: str, cwd: Path | None = None, env: dict[str, str] | None = None):
        self.output = config.artifacts() / f"stdout-{int(time.time() * 1000)}.txt"
        self._out = open(self.output, "wb")
        self.process = subprocess.Popen([config.program(), *args], cwd=cwd, stdout=self._out,
                                        stderr=subprocess.STDOUT, start_new_session=True,
                                        env={**os.environ, **(env or {})})

    def running(self) -> bool:
        return self.process.poll() is None

    def stop(self):
        if self.running():
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        try:
            os.killpg(self.process.pid, signal.SIGKILL)  # its web and network processes
        except ProcessLookupError:
            pass
        self._out.close()

    def stdout(self) -> str:
        self._out.flush()
        return self.output.read_text(errors="replace")


def launch_again(*args: str, cwd: Path | None = None, env: dict[str, str] | None = None, timeout=30.0):
    """A further launch, run to its end: (exit code, seconds, output)."""
    start = time.perf_counter()
    done = subprocess.run([config.program(), *args], cwd=cwd, capture_output=True, timeout=timeout,
                          env={**os.environ, **(env or {})})
    return done.returncode, time.perf_counter() - start, (done.stdout + done.stderr).decode(errors="replace")
