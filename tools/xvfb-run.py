#!/usr/bin/env python3
"""Runs a command on an Xvfb of its own, as `xvfb-run -a` would, but takes the display only once
that Xvfb answers on it.

Xvfb picks a free display itself (-displayfd). Beside other X servers it may report a number
whose socket another server holds ("server already running"), and a client would then draw on
that other server; two Xvfb starting at once may also pick the same number. So the display is
taken only when each of its sockets that takes a connection belongs to this Xvfb (the peer's
process id) and an X connection's setup on it succeeds; otherwise Xvfb is started again.

    tools/xvfb-run.py [--screen WxHxD] [--tries N] -- COMMAND [ARGUMENT...]

Exits with the command's status; 125 when no Xvfb of its own answered (saying why).
"""
import argparse
import os
import select
import socket
import struct
import subprocess
import sys
import time

# What a loaded 2-CPU machine may take for an Xvfb that starts in a fraction of a second.
WAIT = 60


def connect(address):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.settimeout(WAIT)
    try:
        s.connect(address)
    except OSError:
        s.close()
        return None
    return s


def answers_from(number, pid):
    """Whether display `number` is process `pid`'s and answers an X connection's setup."""
    path = "/tmp/.X11-unix/X%s" % number
    usable = None
    # The abstract socket first: the X libraries try it first.
    for address in ("\0" + path, path):
        s = connect(address)
        if s is None:
            continue
        peer = struct.unpack("3i", s.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, struct.calcsize("3i")))[0]
        if peer != pid:
            s.close()
            if usable:
                usable.close()
            return False, "display :%s is held by process %d, not by this Xvfb (%d)" % (number, peer, pid)
        if usable is None:
            usable = s
        else:
            s.close()
    if usable is None:
        return False, "display :%s takes no connection" % number
    try:
        # X11 setup, version 11.0, little-endian, no authorisation; 1 first in the answer is success.
        usable.sendall(struct.pack("<BxHHHHxx", ord("l"), 11, 0, 0, 0))
        status = usable.recv(1)
    except OSError as error:
        return False, "display :%s did not answer: %s" % (number, error)
    finally:
        usable.close()
    if status != b"\x01":
        return False, "display :%s refused the connection" % number
    return True, ""


def start(screen):
    """An Xvfb that answers on its display, and the display's number; or None and why not."""
    ready, write_end = os.pipe()
    try:
        server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    finally:
        os.close(write_end)
    number = b""
    deadline = time.monotonic() + WAIT
    while True:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([ready], [], [], left)[0]:
            break
        chunk = os.read(ready, 16)
        if not chunk:
            break
        number += chunk
        if b"\n" in number:
            break
    os.close(ready)
    number = number.strip().decode()
    why = "Xvfb reported no display within %d s" % WAIT
    if number:
        ok, why = answers_from(number, server.pid)
        if ok:
            return server, number, ""
    stop(server)
    return None, None, why


def stop(server):
    server.terminate()
    try:
        server.wait(WAIT)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()


def main():
    parser = argparse.ArgumentParser(description="Runs a command on an Xvfb of its own.")
    parser.add_argument("--screen", default="1280x1024x24")
    parser.add_argument("--tries", type=int, default=5)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    options = parser.parse_args()
    command = options.command[1:] if options.command[:1] == ["--"] else options.command
    if not command:
        parser.error("no command given")
    reasons = []
    for _ in range(options.tries):
        server, number, why = start(options.screen)
        if server:
            break
        reasons.append(why)
    else:
        print("xvfb-run.py: no Xvfb of its own answered in %d tries: %s" % (options.tries, "; ".join(reasons)),
              file=sys.stderr)
        return 125
    try:
        return subprocess.call(command, env=dict(os.environ, DISPLAY=":" + number))
    finally:
        stop(server)


if __name__ == "__main__":
    sys.exit(main())
