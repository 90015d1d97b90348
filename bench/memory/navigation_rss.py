#!/usr/bin/env python3
"""Resident memory of the application over a long navigation run.

Starts a separate sandbox-server and merchant-app against it (demo login), drives the menu's
features round after round with --step, and reads the application's VmRSS each time a round
reaches the same point (the voucher list's first request, which each round asks for once).
Prints the RSS after the first round, after each later round and at the end, and the growth
against the first round.

  bench/memory/navigation_rss.py [--idiom phone|tablet] [--minutes 10] [--window]
      [--heaptrack FILE] [--build build/default]

--window runs the window under Xvfb (started here); --heaptrack records the run with heaptrack
and kills the application at the first mark after the given minutes, so that
`heaptrack_print -l FILE.zst` lists what is still held there; two runs of different lengths end
on the same screen and `heaptrack_print -f LONG.zst -d SHORT.zst -l 1` shows the growth.
heaptrack's reader refuses the long command line of the steps, so the raw record is read here
with that line cut. The application's output stays in the temporary folder printed on failure.
"""
import argparse
import os
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

# Each round starts and ends on the dashboard after the demo login.
ROUNDS = {
    "tablet": [
        "tap:ic_gburger", "tap:menu_ic_nav_promotions_active", "see:Campaigns",
        "tap:Pastry Box for Two at Blue Door Bakery", "see:Campaign", "tap:Back", "see:Campaigns",
        "tap:Search all vouchers", "see:Vouchers", "tap:Back", "see:Campaigns",
        "tap:ic_gburger", "tap:menu_ic_performance", "see:Impact report",
        "tap:ic_gburger", "tap:menu_ic_nav_payments_active", "tap:$1,842.50", "see:Deal subtotal",
        "tap:Back", "see:Payments",
        "tap:ic_gburger", "tap:menu_ic_nav_customers_active", "see:Reviews",
        "tap:ic_gburger", "tap:menu_ic_nav_dashboard_active", "see:Dashboard",
        "tap:floating_action_button", "tap:Bookings", "tap:Calendar", "see:calendar_grid",
        "tap:Pending", "see:booking_pending_list", "tap:Close", "see:Dashboard",
    ],
    "phone": [
        "tap:Units sold", "see:Campaigns", "tap:Search all vouchers", "see:Vouchers",
        "tap:Back", "see:Campaigns", "tap:Back", "see:Merchant Center",
        "tap:Reservations waiting for you", "see:bookings_inbox_cards", "tap:Calendar",
        "see:bookings_day_pages", "tap:Back", "see:Merchant Center",
        "tap:Settings", "see:Settings", "tap:Close", "see:Merchant Center",
        "tap:Help", "see:Contact support", "tap:Cancel", "see:Merchant Center",
    ],
}
MARKER = "GET /v2/merchant_vouchers "


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def find_app(root_pid):
    """The merchant-app process: root_pid itself or a descendant (under heaptrack)."""
    todo = [root_pid]
    while todo:
        pid = todo.pop()
        try:
            with open(f"/proc/{pid}/comm") as f:
                if f.read().strip() == "merchant-app":
                    return pid
            with open(f"/proc/{pid}/task/{pid}/children") as f:
                todo += [int(c) for c in f.read().split()]
        except OSError:
            pass
    return None


def interpret_raw(output):
    """heaptrack's raw record to its usual file, each line cut to what its reader takes."""
    raw = output + ".raw.zst"
    unpack = subprocess.Popen(["zstd", "-dc", raw], stdout=subprocess.PIPE)
    with open(output + ".zst", "wb") as out:
        pack = subprocess.Popen(["zstd", "-c"], stdin=subprocess.PIPE, stdout=out)
        reader = subprocess.Popen(["/usr/lib/heaptrack/libexec/heaptrack_interpret"], stdin=subprocess.PIPE,
                                  stdout=pack.stdin)
        for line in unpack.stdout:
            if len(line) > 2000:
                line = line[:2000].rstrip(b"\n") + b"\n"
            reader.stdin.write(line)
        reader.stdin.close()
        reader.wait()
        pack.stdin.close()
        pack.wait()
    os.remove(raw)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--idiom", choices=sorted(ROUNDS), default="tablet")
    parser.add_argument("--minutes", type=float, default=10)
    parser.add_argument("--window", action="store_true")
    parser.add_argument("--heaptrack")
    parser.add_argument("--build", default="build/default")
    args = parser.parse_args()

    tracker = False
    work = tempfile.mkdtemp(prefix="navigation-rss-")
    ca = os.path.join(work, "ca.pem")
    port = free_port()
    sandbox = subprocess.Popen([os.path.join(args.build, "sandbox/sandbox-server"), "--port", str(port), "--ca-file", ca],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    for line in sandbox.stdout:
        if "listening" in line:
            break

    env = dict(os.environ)
    xvfb = None
    if args.window:
        read, write = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "2048x1600x24", "-nolisten", "tcp"],
                                pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        env["DISPLAY"] = ":" + os.read(read, 16).decode().strip()
        os.close(read)

    rounds = int(args.minutes * 60 / 10) + 10  # more than can be run; the run is ended by time
    round_steps = list(ROUNDS[args.idiom])
    if args.window and args.idiom == "tablet":
        # The window's tablet is in landscape: the statement shows beside the list, with no back.
        at = round_steps.index("see:Deal subtotal")
        del round_steps[at + 1:at + 3]
    steps = ["alert:Dismiss", "maybe:Not now"] + round_steps * rounds
    command = [os.path.join(args.build, "app/merchant-app"), "--server", f"https://127.0.0.1:{port}/", "--ca-file", ca,
               "--demo", "--idiom", args.idiom, "--settings-dir", os.path.join(work, "settings"), "--run-seconds", "3600"]
    if not args.window:
        command.append("--headless")
    for step in steps:
        command += ["--step", step]
    if args.heaptrack:
        command = ["heaptrack", "--raw", "-o", args.heaptrack] + command
        tracker = True
    app_log = open(os.path.join(work, "app.log"), "w")
    root = subprocess.Popen(command, stdout=app_log, stderr=subprocess.STDOUT, env=env)

    samples = []  # (seconds since start, round number completed, RSS KiB)
    started = time.monotonic()
    app_pid = None
    markers = 0

    def watch_sandbox():
        nonlocal markers
        for line in sandbox.stdout:
            if MARKER in line:
                markers += 1
                # The second marker is the first round done (and so on): the same point of each round.
                if markers >= 2 and app_pid:
                    kib = rss_kib(app_pid)
                    if kib:
                        samples.append((time.monotonic() - started, markers - 1, kib))
                        print(f"{time.monotonic() - started:7.1f} s  after round {markers - 1:3d}: {kib / 1024:7.1f} MiB",
                              flush=True)

    while app_pid is None and root.poll() is None:
        app_pid = find_app(root.pid)
        time.sleep(0.05)
    threading.Thread(target=watch_sandbox, daemon=True).start()

    deadline = started + args.minutes * 60
    while time.monotonic() < deadline and root.poll() is None:
        time.sleep(0.5)
    if args.heaptrack:
        # Ended where a round reaches its mark, as each round's RSS is read: then two runs of
        # different lengths leave the same screens open and their difference is the growth.
        reached = markers
        while markers == reached and root.poll() is None:
            time.sleep(0.01)
    failed = root.poll() is not None
    end_kib = rss_kib(app_pid) if app_pid else None
    if not failed:
        # Under heaptrack: killed, so what is still held is not freed by the quit.
        os.kill(app_pid, signal.SIGKILL if tracker else signal.SIGTERM)
    try:
        root.wait(timeout=120)
    except subprocess.TimeoutExpired:
        root.kill()
    if tracker:
        interpret_raw(args.heaptrack)
    sandbox.terminate()
    if xvfb:
        xvfb.terminate()
    app_log.close()

    if failed:
        print(f"the application ended early (status {root.returncode}); its output: {app_log.name}", file=sys.stderr)
        with open(app_log.name) as f:
            print("".join(l for l in f if l.startswith("merchant-app:")), file=sys.stderr)
    if not samples:
        print("no round completed", file=sys.stderr)
        return 1
    first = samples[0][2]
    last = samples[-1]
    print(f"{args.idiom}{' window' if args.window else ' headless'}: {len(samples)} rounds in "
          f"{last[0]:.0f} s; RSS after round 1 {first / 1024:.1f} MiB, after round {last[1]} "
          f"{last[2] / 1024:.1f} MiB ({100.0 * (last[2] - first) / first:+.1f} %)"
          + (f", at the end {end_kib / 1024:.1f} MiB" if end_kib else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
