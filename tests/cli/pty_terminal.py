"""Helpers of the tests that run the program on a pseudo-terminal."""
import os
import select
import sys
import termios
import time

TIMEOUT = 30.0


def fail(text):
    print("FAILED: " + text)
    sys.exit(1)


def echo_on(master):
    return bool(termios.tcgetattr(master)[3] & termios.ECHO)


def wait_until(condition, what):
    end = time.monotonic() + TIMEOUT
    while time.monotonic() < end:
        if condition():
            return
        time.sleep(0.02)
    fail("timed out waiting for " + what)


def read_until(master, marker, seen):
    """Reads the terminal into seen[0] until marker shows, or until marker(seen[0]) is true."""
    done = marker if callable(marker) else lambda text: marker in text
    end = time.monotonic() + TIMEOUT
    while not done(seen[0]):
        if time.monotonic() > end:
            fail("no %r on the terminal; it shows %r" % (marker, seen[0]))
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                seen[0] += os.read(master, 4096)
            except OSError:
                fail("the terminal closed before %r" % marker)


def read_to_end(master, seen):
    """Reads the terminal into seen[0] until the program closes it."""
    end = time.monotonic() + TIMEOUT
    while time.monotonic() < end:
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                return
            if not chunk:
                return
            seen[0] += chunk
    fail("the terminal stayed open; it shows %r" % seen[0])
