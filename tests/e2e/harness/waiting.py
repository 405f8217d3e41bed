import time


def wait_until(condition, timeout=20.0, interval=0.05, what="a condition"):
    """The condition's first true value; AssertionError when the time is up."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        # The poll's interval: the condition is read again after it.
        time.sleep(interval)
