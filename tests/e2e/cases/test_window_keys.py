"""Window state and the default menu's keys, driven like a user would."""
import unittest

from harness import config
from harness.shell import Shell
from harness.waiting import wait_until
from harness.windows import wait_for_window


class DefaultMenuKeys(unittest.TestCase):
    def test_control_m_minimizes_and_control_q_quits(self):
        shell = Shell()
        self.addCleanup(shell.stop)
        window = wait_for_window(config.PRODUCT_NAME)
        wait_until(window.is_active, what="the first window to have the focus")

        window.key("ctrl+m")
        wait_until(window.is_minimized, what="the window to be minimized")
        window.activate()
        wait_until(lambda: not window.is_minimized(), what="the window to come back")

        window.key("ctrl+q")
        self.assertEqual(shell.process.wait(timeout=10), 0)


if __name__ == "__main__":
    unittest.main()
