"""Downloads from product pages in the real program: saved in the download
folder (~/Downloads here: the private desktop names none) under names that
never replace a file, a broken one logged and left nowhere, and none saved
from a frame of another origin that nobody clicked."""
import os
import shutil
import unittest
from pathlib import Path

from harness import config
from harness.product_site import FRAME_HOST, PRODUCT, PRODUCT_HOST, Site
from harness.recorder import Recorder
from harness.shell import Shell
from harness.waiting import wait_until
from harness.windows import wait_for_window
from product_cases import test_product_pages as pages

SAVED = "[INFO] saved the download from "
REFUSED = "[WARN] refused a download that a frame started without a user gesture: "


def files_under(folder: Path) -> dict[str, bytes]:
    """Every file below the folder and its content, the program's own data folders left out."""
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = Path(root) / name
            relative = str(path.relative_to(folder))
            if not relative.startswith((".cache/", ".local/", ".config/")):
                found[relative] = path.read_bytes() if path.is_file() else b"<not a file>"
    return found


def log_lines(start: str) -> list[str]:
    return [line[line.index(start):] for line in pages.log_text().splitlines() if start in line]


class Downloads(unittest.TestCase):
    def setUp(self):
        self.site = Site()
        self.addCleanup(self.site.stop)
        self.recorder = Recorder()
        config.log_file().unlink(missing_ok=True)
        self.home = Path(os.environ["HOME"])
        self.folder = self.home / "Downloads"
        shutil.rmtree(self.folder, ignore_errors=True)
        self.addCleanup(shutil.rmtree, self.folder, True)

    def start(self, first_page: str):
        self.site.page(PRODUCT_HOST, pages.FIRST_PAGE, first_page)
        shell = Shell()
        self.addCleanup(shell.stop)
        wait_for_window(config.PRODUCT_NAME)

    def wait_for_lines(self, start: str, count: int) -> list[str]:
        return wait_until(lambda: len(log_lines(start)) >= count and log_lines(start), timeout=30,
                          what=f'{count} log lines "{start}"')

    def test_a_product_page_download_lands_in_the_download_folder_and_never_overwrites(self):
        self.site.attachment(PRODUCT_HOST, "/files/first", "../.rates.csv", "first")
        self.site.attachment(PRODUCT_HOST, "/files/second", "rates.csv", "second")
        self.start(pages.page("""
          document.getElementById('first').click();
          await flag('second');
          document.getElementById('second').click();
        """, '<a id=first href="/files/first">first</a><a id=second href="/files/second">second</a>'))
        self.wait_for_lines(SAVED, 1)
        self.site.raise_flag("second")
        saved = self.wait_for_lines(SAVED, 2)
        self.assertEqual(files_under(self.folder), {"rates.csv": b"first", "rates (1).csv": b"second"})
        self.assertEqual(saved, [f"{SAVED}{PRODUCT}/files/first as {self.folder}/rates.csv",
                                 f"{SAVED}{PRODUCT}/files/second as {self.folder}/rates (1).csv"])
        self.assertEqual(self.recorder.opened(), [])

    def test_a_download_that_breaks_off_is_logged_and_leaves_no_file(self):
        self.site.attachment(PRODUCT_HOST, "/files/broken", "broken.bin", "x" * 200000, cut_short=True)
        self.start(pages.page("location.href = '/files/broken';"))
        failed = wait_until(lambda: [line for line in log_lines("[WARN] the download from ")],
                            timeout=30, what="the failed download's warning")
        self.assertTrue(failed[0].startswith(f"[WARN] the download from {PRODUCT}/files/broken failed: "),
                        failed)
        self.assertEqual(log_lines(SAVED), [])
        self.assertEqual(files_under(self.folder), {})

    def test_a_frame_of_another_origin_saves_nothing_without_a_click(self):
        self.site.attachment(FRAME_HOST, "/files/attached", "attached.txt", "from a response")
        self.site.page(FRAME_HOST, "/files/linked", "from a download link")
        # One frame for each: a frame's second download would cancel its first.
        self.site.page(FRAME_HOST, "/embed", pages.page("""
          if (location.search === '?attached') {
            location.href = '/files/attached';
            return;
          }
          const link = document.createElement('a');
          if (location.search === '?link') {
            link.href = '/files/linked';
            link.download = 'linked.txt';
          } else {
            link.href = URL.createObjectURL(new Blob(['from a blob']));
            link.download = 'blob.txt';
          }
          document.body.append(link);
          link.click();
        """))
        home_before = files_under(self.home)
        self.start(pages.page("", "".join(f'<iframe src="https://{FRAME_HOST}/embed?{kind}"></iframe>'
                                          for kind in ("link", "blob", "attached"))))
        refused = self.wait_for_lines(REFUSED, 3)
        self.assertEqual(sorted(line[len(REFUSED):].split(":")[0] for line in refused), ["blob", "https", "https"])
        self.assertIn(f"{REFUSED}https://{FRAME_HOST}/files/linked", refused)
        self.assertIn(f"{REFUSED}https://{FRAME_HOST}/files/attached", refused)
        self.assertFalse(self.folder.exists())
        self.assertEqual(files_under(self.home), home_before)
        self.assertEqual(log_lines(SAVED), [])


if __name__ == "__main__":
    unittest.main()
