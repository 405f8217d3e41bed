"""A stand-in for the user's browser: the default handler of https links in
the test desktop, which records every address it is started with."""
import os
from pathlib import Path

from . import config
from .waiting import wait_until

DESKTOP_ID = "brisca-e2e-recorder.desktop"


class Recorder:
    def __init__(self):
        folder = Path(os.environ["BRISCA_DESKTOP_DIR"]) / "recorder"
        folder.mkdir(parents=True, exist_ok=True)
        self.record = folder / "opened.txt"
        self.record.unlink(missing_ok=True)
        script = folder / "record.sh"
        script.write_text(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{self.record}"\n')
        script.chmod(0o755)
        applications = config.data_home() / "applications"
        applications.mkdir(parents=True, exist_ok=True)
        (applications / DESKTOP_ID).write_text(
            "[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\n"
            f"Exec={script} %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;x-scheme-handler/mailto;\n")
        self._set_default()

    def _set_default(self):
        """The recorder becomes the default for https, http and mailto; other keys stay."""
        mimeapps = config.config_home() / "mimeapps.list"
        mimeapps.parent.mkdir(parents=True, exist_ok=True)
        lines = mimeapps.read_text().splitlines() if mimeapps.exists() else []
        schemes = ("https", "http", "mailto")
        lines = [line for line in lines if not line.startswith(tuple(f"x-scheme-handler/{s}=" for s in schemes))]
        if "[Default Applications]" not in lines:
            lines.append("[Default Applications]")
        at = lines.index("[Default Applications]") + 1
        lines[at:at] = [f"x-scheme-handler/{scheme}={DESKTOP_ID}" for scheme in schemes]
        mimeapps.write_text("\n".join(lines) + "\n")

    def opened(self) -> list[str]:
        return self.record.read_text().splitlines() if self.record.exists() else []

    def wait_for(self, count: int, timeout=20.0) -> list[str]:
        return wait_until(lambda: len(self.opened()) >= count and self.opened(), timeout,
                          what=f"{count} addresses handed to the browser")
