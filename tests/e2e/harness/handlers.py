"""A recorder as the desktop's default handler of some URL schemes, in the
desktop's XDG folders, for cases where the program hands a link to the
browser, mail or telephone program."""
import shlex
import sys
from pathlib import Path

from . import config
from .waiting import wait_until

_RECORDER = """import sys
with open(sys.argv[1], "a") as record:
    record.write(sys.argv[2] + "\\n")
"""


class Recorder:
    def __init__(self, *schemes: str):
        folder = config.artifacts() / "recorder"
        folder.mkdir(exist_ok=True)
        self.record = folder / "opened.txt"
        self.record.write_text("")
        script = folder / "recorder.py"
        script.write_text(_RECORDER)
        applications = config.data_home() / "applications"
        applications.mkdir(parents=True, exist_ok=True)
        exec_line = " ".join(shlex.quote(part) for part in (sys.executable, str(script), str(self.record)))
        (applications / "e2e-recorder.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\n"
            f"Exec={exec_line} %u\nMimeType={''.join(f'x-scheme-handler/{s};' for s in schemes)}\n")
        mimeapps = config.config_home() / "mimeapps.list"
        old = mimeapps.read_text() if mimeapps.exists() else ""
        lines = "".join(f"x-scheme-handler/{s}=e2e-recorder.desktop\n" for s in schemes)
        mimeapps.write_text(old + "\n[Default Applications]\n" + lines)

    def opened(self) -> list[str]:
        return self.record.read_text().splitlines()

    def wait_for(self, count: int, timeout=10.0) -> list[str]:
        return wait_until(lambda: len(self.opened()) >= count and self.opened(), timeout,
                          what=f"{count} link(s) handed to the default handler")
