"""What the embedded start page looks like on screen."""
from .screen import Image, clusters

NAVY_MAX = (80, 90)  # red, green below; blue above red


def navy(r, g, b):
    return r < NAVY_MAX[0] and g < NAVY_MAX[1] and b > r + 15


def action_blue(r, g, b):  # the "Try again" button, rgb(0 102 255)
    return r < 40 and 80 < g < 125 and b > 220


def white(r, g, b):
    return r > 225 and g > 225 and b > 225


def page_rows(column: Image) -> int:
    """The rows from the first page row (navy) to the last in a one-pixel-wide
    column: the height of the web view where the page fills it. The artwork
    under the page's tint lightens a few rows between them, wherever its
    opening zoom stands."""
    rows = [y for y in range(column.height) if navy(*column.pixel(0, y))]
    return rows[-1] - rows[0] + 1 if rows else 0


def looks_offline(image: Image) -> bool:
    return image.fraction(navy) > 0.5 and image.count(action_blue) > 2000


def page_top(image: Image) -> int:
    """The first row of the page: the menu bar above it is not navy."""
    return next((y for y in range(image.height) if navy(*image.pixel(image.width // 2, y))), 0)


def logo_box(image: Image):
    """The topmost white shape in the page's centre column: (top, bottom, left, right), or None."""
    centre = image.width // 2
    top_of_page = page_top(image)
    runs = clusters([y for y in image.rows_with(white, centre - 220, centre + 220) if y >= top_of_page])
    if not runs:
        return None
    top, bottom = runs[0]
    extent = image.extent(white, top, bottom + 1)
    return (top, bottom, *extent) if extent else None
