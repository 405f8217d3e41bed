"""The "Go" menu's keys in the real program: each opens or brings forward its
window (the addresses are checked in the backend's desktop tests)."""
import unittest

from harness import config
from harness.shell import Shell
from harness.waiting import wait_until
from harness.windows import find_windows, wait_for_window

DASHBOARD = "Brisca Directory Dashboard"


class GoMenuKeys(unittest.TestCase):
    def test_control_1_2_3_use_the_dashboard_and_control_k_the_directory(self):
        shell = Shell()
        self.addCleanup(shell.stop)
        directory = wait_for_window(config.PRODUCT_NAME)
        wait_until(directory.is_active, what="the Directory window to have the focus")

        directory.key("ctrl+1")
        dashboard = wait_for_window(DASHBOARD)
        wait_until(dashboard.is_active, what="the Dashboard window to have the focus")
        for keys in ("ctrl+2", "ctrl+3"):
            dashboard.key(keys)
            self.assertEqual(len(find_windows(DASHBOARD)), 1, keys)
            self.assertTrue(dashboard.is_active(), keys)

        dashboard.key("ctrl+k")
        wait_until(directory.is_active, what="Ctrl+K to bring the Directory window forward")
        self.assertEqual(len(find_windows(config.PRODUCT_NAME)), 1)
        self.assertEqual(len(find_windows(DASHBOARD)), 1)

        # With the Directory window closed, Ctrl+K opens it anew.
        directory.key("ctrl+w")
        wait_until(lambda: not find_windows(config.PRODUCT_NAME), what="the Directory window to close")
        dashboard.key("ctrl+k")
        reopened = wait_for_window(config.PRODUCT_NAME)
        wait_until(reopened.is_active, what="the new Directory window to have the focus")
        self.assertTrue(shell.running())


if __name__ == "__main__":
    unittest.main()
