#!/usr/bin/env python3
"""The password prompt on a real terminal: no echo while it waits, the terminal given back as
it was on Ctrl-Z and taken silent again on fg, and restored when SIGINT or SIGTERM ends the
program at the prompt. A signal the caller ignores (nohup, trap '' INT) stays ignored: the
prompt goes on, silent.

Usage: password-prompt-pty.py PROGRAM PICTURE

The program runs in a pseudo-terminal as a foreground job of a small job-control shell (the
middle process), which stops and continues it the way an interactive shell does.
"""
import os
import pty
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from pty_terminal import echo_on, fail, read_until, wait_until

PROGRAM, FIXTURE = sys.argv[1], sys.argv[2]
PASSWORD = "correct horse"
MESSAGE = "typed at a terminal"


def middle_shell(argv, to_test, from_test, ignored):
    """Runs argv as a foreground job of its own process group, with the signal ignored (when
    one is given) as nohup or trap '' would; stops and continues it on the test's word, as an
    interactive shell does for Ctrl-Z and fg."""
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    child = os.fork()
    if child == 0:
        os.setpgid(0, 0)
        os.tcsetpgrp(0, os.getpgrp())
        signal.signal(signal.SIGTTOU, signal.SIG_DFL)
        if ignored:
            signal.signal(ignored, signal.SIG_IGN)
        os.execv(argv[0], argv)
    try:
        os.setpgid(child, child)
    except OSError:
        pass  # the child has set it itself and may have started the program already
    os.tcsetpgrp(0, child)
    os.write(to_test, b"%d\n" % child)
    while True:
        _, status = os.waitpid(child, os.WUNTRACED)
        if os.WIFSTOPPED(status):
            os.tcsetpgrp(0, os.getpgrp())  # the shell takes its terminal back
            os.write(to_test, b"S")
            os.read(from_test, 1)  # fg
            os.tcsetpgrp(0, child)
            os.killpg(child, signal.SIGCONT)
            continue
        os._exit(os.waitstatus_to_exitcode(status) & 0xFF if os.WIFEXITED(status) else 128 + os.WTERMSIG(status))


def run(picture, scenario, ignored=None):
    to_test_r, to_test_w = os.pipe()
    from_test_r, from_test_w = os.pipe()
    pid, master = pty.fork()
    if pid == 0:
        os.close(to_test_r)
        os.close(from_test_w)
        middle_shell([PROGRAM, "show", picture], to_test_w, from_test_r, ignored)
    os.close(to_test_w)
    os.close(from_test_r)
    job = int(os.read(to_test_r, 32).strip())
    seen = [b""]
    read_until(master, b"Password: ", seen)
    wait_until(lambda: not echo_on(master), "echo off at the prompt")

    if scenario == "stop":
        os.write(master, b"corr")
        os.killpg(job, signal.SIGTSTP)
        if os.read(to_test_r, 1) != b"S":
            fail("the program did not stop")
        if not echo_on(master):
            fail("echo is off while the program is stopped: the shell gets a silent terminal")
        os.write(from_test_w, b"F")
        wait_until(lambda: not echo_on(master), "echo off again after fg")
        os.write(master, b"ect horse\n")
        read_until(master, MESSAGE.encode(), seen)
        expected_exit = 0
    elif scenario == "ignored":
        os.killpg(job, ignored)
        time.sleep(0.3)  # a handler, had one been put in place, would have run by now
        if echo_on(master):
            fail("%s ignored: echo came back on at the prompt" % signal.Signals(ignored).name)
        os.write(master, PASSWORD.encode() + b"\n")
        read_until(master, MESSAGE.encode(), seen)
        expected_exit = 0
    else:
        os.killpg(job, signal.SIGINT if scenario == "int" else signal.SIGTERM)
        expected_exit = 128 + (signal.SIGINT if scenario == "int" else signal.SIGTERM)

    _, status = os.waitpid(pid, 0)
    code = os.waitstatus_to_exitcode(status)
    if code != expected_exit:
        fail("%s: exit %d, expected %d; terminal shows %r" % (scenario, code, expected_exit, seen[0]))
    if not echo_on(master):
        fail("%s: echo left off at the end" % scenario)
    if PASSWORD.encode() in seen[0] or b"ect horse" in seen[0]:
        fail("%s: the password was echoed: %r" % (scenario, seen[0]))
    os.close(master)
    os.close(to_test_r)
    os.close(from_test_w)


def main():
    folder = tempfile.mkdtemp(prefix="lanternwick-pty-")
    try:
        picture = os.path.join(folder, "picture.jpg")
        shutil.copyfile(FIXTURE, picture)
        password_file = os.path.join(folder, "password.txt")
        with open(password_file, "w") as f:
            f.write(PASSWORD + "\n")
        hidden = subprocess.run([PROGRAM, "hide", picture, "-m", MESSAGE, "--password-file", password_file],
                                capture_output=True)
        if hidden.returncode != 0:
            fail("hide: %r" % hidden.stderr)
        for scenario in ("stop", "int", "term"):
            run(picture, scenario)
        for ignored in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
            run(picture, "ignored", ignored)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("passed")


main()
