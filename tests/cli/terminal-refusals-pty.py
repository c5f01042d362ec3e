#!/usr/bin/env python3
"""hide at a real terminal: a typed password is asked twice and two that differ are refused
before anything is written; picture bytes are never written to a terminal.

Usage: terminal-refusals-pty.py PROGRAM PICTURE
"""
import os
import pty
import shutil
import subprocess
import sys
import tempfile

from pty_terminal import echo_on, fail, read_to_end, read_until, wait_until

PROGRAM, FIXTURE = sys.argv[1], sys.argv[2]
PASSWORD = "correct horse"


def prompts(text):
    return text.count(b"Password: ") + text.count(b"Type the password again: ")


def on_terminal(argv, typed=()):
    """Runs argv with a pseudo-terminal as its controlling terminal, standard input, output
    and error; answers each prompt with the next typed line once the echo is off. The exit
    code and what the terminal showed."""
    pid, master = pty.fork()
    if pid == 0:
        os.execv(argv[0], argv)
    seen = [b""]
    for asked, line in enumerate(typed, 1):
        read_until(master, lambda text: prompts(text) >= asked, seen)
        wait_until(lambda: not echo_on(master), "echo off at the prompt")
        os.write(master, line.encode() + b"\n")
    read_to_end(master, seen)
    _, status = os.waitpid(pid, 0)
    os.close(master)
    return os.waitstatus_to_exitcode(status), seen[0]


def main():
    folder = tempfile.mkdtemp(prefix="lanternwick-pty-")
    try:
        picture = os.path.join(folder, "picture.jpg")
        shutil.copyfile(FIXTURE, picture)
        original = open(picture, "rb").read()
        password_file = os.path.join(folder, "password.txt")
        with open(password_file, "w") as f:
            f.write(PASSWORD + "\n")

        # Two typed passwords that differ: refused, the picture as it was, nothing echoed.
        code, shown = on_terminal([PROGRAM, "hide", picture, "-m", "never hidden"], [PASSWORD, "correct hrose"])
        if code != 1 or b"the two passwords differ" not in shown:
            fail("passwords that differ: exit %d, terminal shows %r" % (code, shown))
        if open(picture, "rb").read() != original:
            fail("passwords that differ: the picture was changed")
        if PASSWORD.encode() in shown or b"hrose" in shown:
            fail("a typed password was echoed: %r" % shown)

        # The same password twice: hidden, and shown with that password.
        code, shown = on_terminal([PROGRAM, "hide", picture, "-m", "typed twice"], [PASSWORD, PASSWORD])
        if code != 0 or b"message hidden" not in shown:
            fail("the same password twice: exit %d, terminal shows %r" % (code, shown))
        back = subprocess.run([PROGRAM, "show", picture, "--password-file", password_file], capture_output=True)
        if back.stdout != b"typed twice":
            fail("the hidden message reads %r (%r)" % (back.stdout, back.stderr))

        # Picture bytes for a terminal: standard output, a picture from standard input with no
        # -o, the terminal named by its path. Refused before the password or picture is read.
        copy = os.path.join(folder, "copy.jpg")
        shutil.copyfile(FIXTURE, copy)
        shell = "/bin/sh"
        cases = [
            ("-o -", [PROGRAM, "hide", copy, "-o", "-", "-m", "x", "--password-file", password_file]),
            ("standard input to standard output",
             [shell, "-c", 'exec "$0" hide - -m x --password-file "$1" < "$2"', PROGRAM, password_file, copy]),
            ("-o /dev/tty", [PROGRAM, "hide", copy, "-o", "/dev/tty", "-m", "x", "--password-file", password_file]),
        ]
        for label, argv in cases:
            code, shown = on_terminal(argv)
            if code != 2 or b"is a terminal" not in shown:
                fail("%s: exit %d, terminal shows %r" % (label, code, shown))
            if b"\xff\xd8" in shown:
                fail("%s: picture bytes reached the terminal" % label)
            if open(copy, "rb").read() != original:
                fail("%s: the picture was changed" % label)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("passed")


main()
