"""Second launches while the first copy is still starting: none is lost, and
the Directory window ends in front."""
import os
import signal
import unittest

from harness import config
from harness.shell import Shell, launch_again
from harness.waiting import wait_until
from harness.windows import find_windows, wait_for_window

DIRECTORY = config.PRODUCT_NAME
DASHBOARD = f"{config.PRODUCT_NAME} Dashboard"
LINK = "brisca://freight-scout/dashboard"
# GLib's debug switch for the single-instance service: one line per hand-over.
HAND_OVER_DEBUG = {"G_MESSAGES_DEBUG": "brisca-single-instance"}
# The fault under test: a first copy that does not turn for longer than a
# second copy used to wait for it.
STALL = 4.0


class LaunchDuringStart(unittest.TestCase):
    def start(self, *args: str, **kwargs) -> Shell:
        shell = Shell(*args, **kwargs)
        self.addCleanup(shell.stop)
        return shell

    def start_listening(self) -> Shell:
        """A first copy, seen the moment it listens for second launches."""
        config.instance_socket().unlink(missing_ok=True)  # left by an earlier copy
        first = self.start(env=HAND_OVER_DEBUG)
        wait_until(config.instance_socket().exists, interval=0.002, what="the first copy's socket")
        return first

    def test_no_launch_is_lost_while_the_first_copy_stalls(self):
        for then in ("resumes", "dies"):
            with self.subTest(then=then):
                first = self.start_listening()
                first.process.send_signal(signal.SIGSTOP)
                second = self.start(LINK)
                try:
                    self.stall_then(then, first, second)
                finally:
                    for shell in (first, second):
                        if shell.running():
                            os.killpg(shell.process.pid, signal.SIGCONT)
                        shell.stop()
                    wait_until(lambda: not find_windows(DIRECTORY) and not find_windows(DASHBOARD),
                               what="the windows of this case to close")

    def stall_then(self, then: str, first: Shell, second: Shell):
        # Waits as the second copy does: without an answer.
        with self.assertRaises(AssertionError, msg="the second copy gave up on a live first copy"):
            wait_until(lambda: not second.running(), timeout=STALL, what="the second copy to end")
        if then == "resumes":
            first.process.send_signal(signal.SIGCONT)
            self.assertEqual(second.process.wait(timeout=30), 0, second.stdout())
            wait_for_window(DASHBOARD)
            self.assertEqual(first.stdout().count("hand-over received"), 1)
        else:
            os.killpg(first.process.pid, signal.SIGKILL)
            first.process.wait()
            # The second copy holds the election in its place and opens its own link.
            wait_for_window(DASHBOARD)
            self.assertTrue(second.running())
            self.assertEqual(find_windows(DIRECTORY), [])

    def test_a_dashboard_link_handed_over_during_start_leaves_the_directory_in_front(self):
        self.start_listening()
        code, _, output = launch_again(LINK)
        self.assertEqual(code, 0, output)
        directory = wait_for_window(DIRECTORY)
        wait_for_window(DASHBOARD)
        wait_until(directory.is_active, timeout=10, what="the Directory window to be active")


if __name__ == "__main__":
    unittest.main()
