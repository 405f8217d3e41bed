"""The first start: the Directory window on the start page, the log file, and
a second launch."""
import re
import shutil
import unittest

from harness import config
from harness.screen import load_region, screenshot
from harness.shell import Shell, launch_again
from harness.start_page import logo_box, looks_offline, page_rows
from harness.waiting import wait_until
from harness.windows import Geometry, find_windows, wait_for_window


class FirstStart(unittest.TestCase):
    def setUp(self):
        self.shell = Shell()
        self.addCleanup(self.shell.stop)
        self.window = wait_for_window(config.PRODUCT_NAME)

    def offline_start_page(self, name: str):
        """Waits for the offline screen (no network here) and keeps the screenshot."""
        shot = config.artifacts() / name

        def shown():
            screenshot(shot)
            return looks_offline(load_region(shot, self.window.geometry()))

        wait_until(shown, timeout=30, interval=0.5, what="the start page's offline screen")
        return load_region(shot, self.window.geometry())

    def test_first_window_is_the_directory_on_the_start_page_with_the_logo(self):
        self.assertEqual(self.window.name, "Brisca Directory")
        self.assertEqual(len(find_windows(config.PRODUCT_NAME)), 1)
        image = self.offline_start_page("start-page.png")
        # The web view is 1280 x 860 whether or not a menu bar sits above it:
        # the page's rows in a screen column just inside the window's left edge.
        geometry = self.window.geometry()
        self.assertEqual(geometry.width, 1280)
        column = load_region(config.artifacts() / "start-page.png",
                             Geometry(geometry.x + 2, 0, 1, config.SCREEN_HEIGHT))
        self.assertEqual(page_rows(column), 860)
        logo = logo_box(image)
        self.assertIsNotNone(logo, "no logo above the offline screen")
        top, bottom, left, right = logo
        # The logo is drawn 175 x 30 px, centred; its alt text would be far smaller.
        self.assertTrue(20 <= bottom - top <= 40, logo)
        self.assertTrue(150 <= right - left <= 180, logo)
        self.assertLess(abs((left + right) / 2 - image.width / 2), 10, logo)

    def test_second_launch_exits_zero_and_opens_no_window(self):
        self.offline_start_page("before-second-launch.png")
        # The loader's trace: a second copy hands over before it loads the
        # shell, its toolkit or the web view.
        code, seconds, output = launch_again(env={"LD_DEBUG": "libs"})
        print(f"\nsecond launch ended after {seconds * 1000:.0f} ms")
        self.assertEqual(code, 0)
        loaded = re.findall(r"calling init: (\S+)", output)
        self.assertTrue(loaded, "no trace from the loader")
        toolkit = ("libbrisca_directory_shell", "libbrisca_webview", "libgtk-4", "libwebkitgtk")
        self.assertEqual([path for path in loaded if any(name in path for name in toolkit)], [])
        self.assertNotRegex(output, r"(?m)^\[\d{4}-\d\d-\d\d\]", "a second copy writes no log line")
        self.assertTrue(self.shell.running())
        self.assertEqual(len(find_windows(config.PRODUCT_NAME)), 1)


class ElectionFolder(unittest.TestCase):
    def test_a_meeting_folder_open_to_others_stops_the_start_with_its_reason(self):
        runtime = config.artifacts() / "runtime-open-to-others"
        shutil.rmtree(runtime, ignore_errors=True)
        (runtime / config.IDENTIFIER).mkdir(mode=0o755, parents=True)
        (runtime / config.IDENTIFIER).chmod(0o755)
        self.addCleanup(shutil.rmtree, runtime, ignore_errors=True)
        code, _, output = launch_again(env={"XDG_RUNTIME_DIR": str(runtime)})
        self.assertEqual(code, 101)
        self.assertIn(f"Brisca shell failed to start: {runtime / config.IDENTIFIER} "
                      "is not a private folder of this user\n", output)
        self.assertEqual(find_windows(config.PRODUCT_NAME), [])


class LogFile(unittest.TestCase):
    def test_a_warning_goes_to_standard_output_and_the_log_file(self):
        # A file where the program keeps its window icon: setting the icon
        # fails, which the program reports as a warning and carries on.
        icons = config.data_home() / config.IDENTIFIER / "icons"
        shutil.rmtree(icons, ignore_errors=True)
        icons.parent.mkdir(parents=True, exist_ok=True)
        icons.write_text("in the way")
        self.addCleanup(icons.unlink)
        shell = Shell()
        self.addCleanup(shell.stop)
        wait_for_window(config.PRODUCT_NAME)

        log = wait_until(lambda: config.log_file().is_file() and config.log_file().read_text(), timeout=10,
                         what=f"a line in the log file {config.log_file()}")
        line = r"^\[\d{4}-\d\d-\d\d\]\[\d\d:\d\d:\d\d\]\[[\w:]+\]\[WARN\] could not set the window icon: "
        self.assertRegex(log, line)
        self.assertRegex(shell.stdout(), line)


if __name__ == "__main__":
    unittest.main()
