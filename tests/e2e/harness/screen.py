"""Screenshots with ImageMagick and the little pixel analysis the cases need."""
import subprocess
from pathlib import Path

from .windows import Geometry


class Image:
    """RGB pixels, row by row."""

    def __init__(self, width: int, height: int, rgb: bytes):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x: int, y: int):
        i = 3 * (y * self.width + x)
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def fraction(self, matches, step=4) -> float:
        """Share of (sampled) pixels for which matches(r, g, b) holds."""
        hits = total = 0
        for y in range(0, self.height, step):
            for x in range(0, self.width, step):
                total += 1
                hits += bool(matches(*self.pixel(x, y)))
        return hits / max(total, 1)

    def count(self, matches, box=None) -> int:
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        return sum(bool(matches(*self.pixel(x, y))) for y in range(y0, y1) for x in range(x0, x1))

    def rows_with(self, matches, x0: int, x1: int) -> list[int]:
        return [y for y in range(self.height) if any(matches(*self.pixel(x, y)) for x in range(x0, x1))]

    def extent(self, matches, y0: int, y1: int):
        """(leftmost, rightmost) x of matching pixels in rows y0..y1-1, or None."""
        xs = [x for y in range(y0, y1) for x in range(self.width) if matches(*self.pixel(x, y))]
        return (min(xs), max(xs)) if xs else None


def screenshot(path: Path):
    """The whole screen, as a PNG file (kept as an artifact)."""
    subprocess.run(["import", "-window", "root", str(path)], check=True, timeout=30,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def load_region(path: Path, area: Geometry) -> Image:
    raw = subprocess.run(["convert", str(path), "-crop", f"{area.width}x{area.height}+{area.x}+{area.y}",
                          "+repage", "-depth", "8", "rgb:-"], check=True, capture_output=True, timeout=30).stdout
    return Image(area.width, area.height, raw)


def clusters(rows: list[int], gap=6) -> list[tuple[int, int]]:
    """Runs of nearby row numbers as (first, last)."""
    runs = []
    for y in rows:
        if runs and y - runs[-1][1] <= gap:
            runs[-1] = (runs[-1][0], y)
        else:
            runs.append((y, y))
    return runs
