"""Top-level X windows of the program, found and driven with xdotool/xprop."""
import subprocess
from dataclasses import dataclass

from .waiting import wait_until

SEARCH_TRIES = 10


def _run(*command):
    return subprocess.run(command, capture_output=True, text=True, timeout=20)


@dataclass(frozen=True)
class Geometry:
    x: int
    y: int
    width: int
    height: int


class Window:
    def __init__(self, window_id: str):
        self.id = window_id

    @property
    def name(self) -> str:
        return _run("xdotool", "getwindowname", self.id).stdout.rstrip("\n")

    def geometry(self) -> Geometry:
        fields = dict(line.split("=", 1) for line in
                      _run("xdotool", "getwindowgeometry", "--shell", self.id).stdout.split())
        return Geometry(int(fields["X"]), int(fields["Y"]), int(fields["WIDTH"]), int(fields["HEIGHT"]))

    def states(self) -> str:
        """The window manager's _NET_WM_STATE atoms, as xprop prints them."""
        return _run("xprop", "-id", self.id, "_NET_WM_STATE").stdout

    def is_minimized(self) -> bool:
        return "_NET_WM_STATE_HIDDEN" in self.states()

    def is_active(self) -> bool:
        return _run("xdotool", "getactivewindow").stdout.strip() == self.id

    def minimize(self):
        _run("xdotool", "windowminimize", "--sync", self.id)

    def activate(self):
        _run("xdotool", "windowactivate", "--sync", self.id)

    def key(self, *combos: str):
        """Key presses (xdotool names: "ctrl+k", "Return") to this window, made active first."""
        self.activate()
        _run("xdotool", "key", "--clearmodifiers", *combos)


def find_windows(title: str) -> list[Window]:
    """Visible windows whose whole title is `title`."""
    pattern = "^" + "".join("\\" + c if not c.isalnum() and c != " " else c for c in title) + "$"
    # xdotool gives up the whole search, finding nothing, when a window it walks past is
    # destroyed meanwhile (BadWindow); the program's windows come and go, so it searches again.
    for _ in range(SEARCH_TRIES):
        search = _run("xdotool", "search", "--onlyvisible", "--name", pattern)
        if "BadWindow" not in search.stderr:
            return [Window(window_id) for window_id in search.stdout.split()]
    raise AssertionError(f"xdotool search kept failing: {search.stderr}")


def wait_for_window(title: str, timeout=30.0) -> Window:
    return wait_until(lambda: (find_windows(title) or [None])[0], timeout, what=f'a window "{title}"')
