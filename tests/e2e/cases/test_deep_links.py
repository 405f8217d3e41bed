"""Links of the brisca scheme, arriving the way a user's system sends them:
as the launch argument, through the desktop's default handler, and as the
argument of a second launch."""
import subprocess
import unittest

from harness import config
from harness.recorder import Recorder
from harness.shell import Shell, launch_again
from harness.waiting import wait_until
from harness.windows import find_windows, wait_for_window

DIRECTORY = config.PRODUCT_NAME
DASHBOARD = f"{config.PRODUCT_NAME} Dashboard"
# GLib's debug switch for the single-instance service: one line per hand-over.
HAND_OVER_DEBUG = {"G_MESSAGES_DEBUG": "brisca-single-instance"}


def log_text() -> str:
    return config.log_file().read_text(errors="replace") if config.log_file().exists() else ""


class DeepLinks(unittest.TestCase):
    def setUp(self):
        self.recorder = Recorder()
        config.log_file().unlink(missing_ok=True)

    def start(self, *args: str, **kwargs) -> Shell:
        shell = Shell(*args, **kwargs)
        self.addCleanup(shell.stop)
        return shell

    def test_the_desktop_hands_a_link_to_the_running_copy(self):
        self.start()
        wait_for_window(DIRECTORY)
        # The first start registered the scheme: the desktop entry and the default.
        mimeapps = (config.config_home() / "mimeapps.list").read_text()
        self.assertIn(f"x-scheme-handler/brisca={config.IDENTIFIER}.desktop", mimeapps)
        opened = subprocess.run(["xdg-open", "brisca://freight-scout/dashboard"], capture_output=True,
                                text=True, timeout=30)
        self.assertEqual(opened.returncode, 0, opened.stderr)
        wait_for_window(DASHBOARD)
        self.assertEqual(len(find_windows(DIRECTORY)), 1)

    def test_a_launch_link_for_the_dashboard_opens_only_that_window(self):
        shell = self.start("brisca://freight-scout/dashboard", env=HAND_OVER_DEBUG)
        dashboard = wait_for_window(DASHBOARD)
        # A second launch without a usable link is handled on the loop after the start's own work,
        # and the window manager takes the activation after any window the start asked it to show.
        code, _, _ = launch_again("brisca://freight-scout/dashboard", "--extra")
        self.assertEqual(code, 0)
        wait_until(lambda: "hand-over received" in shell.stdout(), what="the second launch's hand-over")
        dashboard.activate()
        self.assertEqual(find_windows(DIRECTORY), [])
        self.assertEqual(len(find_windows(DASHBOARD)), 1)

    def test_a_launch_load_link_goes_to_the_browser_and_the_directory_opens(self):
        self.start("brisca://load/ABC-123_x")
        wait_for_window(DIRECTORY)
        opened = self.recorder.wait_for(1)
        self.assertEqual(len(opened), 1)
        self.assertRegex(opened[0], r"^https://[^/]+/dispatch/orders/ABC-123_x$")
        self.assertIn("[INFO] forwarded a TMS link to the browser", log_text())

    def test_a_second_launch_routes_its_link_then_brings_the_directory_back(self):
        self.start()
        directory = wait_for_window(DIRECTORY)
        wait_until(directory.is_active, what="the first window to have the focus")
        directory.minimize()
        wait_until(directory.is_minimized, what="the Directory window to be minimized")

        code, _, _ = launch_again("brisca://freight-scout/dashboard/carriers/42")
        self.assertEqual(code, 0)
        wait_for_window(DASHBOARD)
        wait_until(lambda: not directory.is_minimized() and directory.is_active(), timeout=10,
                   what="the Directory window restored and active")

    def test_a_second_transport_link_within_two_seconds_is_dropped(self):
        self.start()
        wait_for_window(DIRECTORY)
        first = launch_again("brisca://load/FIRST")
        second = launch_again("brisca://open?path=%2Fdispatch%2Fboard")
        self.assertEqual((first[0], second[0]), (0, 0))
        self.assertLess(first[1] + second[1], 2.0, "the two launches took too long to be within 2 s")
        wait_until(lambda: "[WARN] dropped a rapid TMS link forward" in log_text(), timeout=10,
                   what="the warning in the log file")
        opened = self.recorder.wait_for(1)
        # The second link was judged before its warning: had it gone to the browser, its line is there.
        self.assertEqual(log_text().count("forwarded a TMS link to the browser"), 1)
        self.assertEqual(len(self.recorder.opened()), 1)
        self.assertTrue(opened[0].endswith("/dispatch/orders/FIRST"), opened)

    def test_a_second_launch_without_one_usable_link_only_focuses(self):
        self.start()
        directory = wait_for_window(DIRECTORY)
        for args in (("brisca://freight-scout/dashboard", "--extra"), ("https://freight-scout/dashboard",)):
            with self.subTest(args=args):
                directory.minimize()
                wait_until(directory.is_minimized, what="the Directory window to be minimized")
                code, _, _ = launch_again(*args)
                self.assertEqual(code, 0)
                wait_until(lambda: not directory.is_minimized() and directory.is_active(), timeout=10,
                           what="the Directory window restored and active")
                self.assertEqual(find_windows(DASHBOARD), [])

    def test_a_storm_of_second_launches_is_handed_over_whole(self):
        shell = self.start(env=HAND_OVER_DEBUG)
        wait_for_window(DIRECTORY)
        links = [f"brisca://freight-scout/carriers/{n}" if n % 2 else f"brisca://freight-scout/dashboard/carriers/{n}"
                 for n in range(1, 51)]
        copies = [subprocess.Popen([config.program(), link], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                  for link in links]
        codes = [copy.wait(timeout=60) for copy in copies]
        self.assertEqual(codes, [0] * len(links))
        # Every copy has ended, so each hand-over has been acknowledged; one more launch, with an
        # argument more than theirs (the program's name counts), is received after all of them.
        code, _, _ = launch_again("brisca://freight-scout/dashboard", "--extra")
        self.assertEqual(code, 0)
        wait_until(lambda: "hand-over received with 3 arguments" in shell.stdout(), timeout=20,
                   what="the last launch's hand-over")
        self.assertEqual(shell.stdout().count("hand-over received with 2 arguments"), len(links))
        self.assertEqual(shell.stdout().count("hand-over received"), len(links) + 1)
        self.assertTrue(shell.running())
        # The Dashboard window shows once its first load has started, which may be after the last hand-over.
        wait_until(lambda: find_windows(DASHBOARD), timeout=20, what="the Dashboard window")
        self.assertEqual((len(find_windows(DIRECTORY)), len(find_windows(DASHBOARD))), (1, 1))


if __name__ == "__main__":
    unittest.main()
