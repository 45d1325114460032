"""Waiting for something to become true, always with a deadline."""

import time


class WaitTimeout(AssertionError):
    pass


def wait_until(probe, timeout, what, interval=0.1):
    """Calls probe() until it returns a truthy value and returns that value.

    Raises WaitTimeout naming `what` when the deadline passes. The probe runs once more at the deadline so
    that a slow machine that got there just in time is not reported as a failure.
    """
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= deadline:
            value = probe()
            if value:
                return value
            raise WaitTimeout(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)
