#!/usr/bin/env python3
"""Launch to the restored login beside the hello-world, as whole processes, in turn.

    compare_launch.py <bench_launch> <settings folder> [pairs] [cpu] [--app merchant-app]

Runs `bench_launch launch <folder>` (A) and `bench_launch hello` (B) one after the other, each
first in every other pair, `pairs` times (30 unless given), optionally pinned to one CPU
(taskset), and prints the medians of the wall and CPU (user + system, from the kernel's
accounting of the child) times of each side, the medians of the pairwise ratios A/B and the
middle half of those ratios (how noisy the machine was). The folder must hold a prepared login
(`bench_launch prepare`). With --app, A is the real executable started headless on that folder
instead, from its start to its end: `merchant-app --headless --run-seconds 0` (the login
restored, the first screen shown, then the quit: settings saved, queued work done, the process
ended), every server on a closed loopback port.
"""
import os
import statistics
import subprocess
import sys
import time


def run(command):
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    return wall, usage.ru_utime + usage.ru_stime, child.returncode


def main():
    arguments = sys.argv[1:]
    app = None
    if "--app" in arguments:
        at = arguments.index("--app")
        if at + 1 >= len(arguments):
            print(__doc__)
            return 2
        app = arguments[at + 1]
        del arguments[at:at + 2]
    if len(arguments) < 2:
        print(__doc__)
        return 2
    binary, folder = arguments[0], arguments[1]
    pairs = int(arguments[2]) if len(arguments) > 2 else 30
    prefix = ["taskset", "-c", arguments[3]] if len(arguments) > 3 else []
    launch = prefix + [binary, "launch", folder]
    if app:
        # What bench_launch does for its launch, from the command line: the caches and data below
        # the folder, every request to a closed loopback port.
        os.environ["XDG_CACHE_HOME"] = os.path.join(folder, "cache")
        os.environ["XDG_DATA_HOME"] = os.path.join(folder, "data")
        closed = "127.0.0.1:9"
        launch = prefix + [app, "--headless", "--settings-dir", folder, "--run-seconds", "0", "--server",
                           "https://%s/" % closed, "--status-host", closed, "--tracking-host", closed, "--log-host",
                           closed, "--web-host", closed]
    hello = prefix + [binary, "hello"]
    a_wall, a_cpu, b_wall, b_cpu, wall_ratio, cpu_ratio = [], [], [], [], [], []
    for pair in range(pairs):
        # Each side goes first in every other pair, so that neither always follows the other.
        if pair % 2:
            wb, cb, _ = run(hello)
        wa, ca, code = run(launch)
        if code != 0:
            print("the launch did not restore the login or did not end well (exit status %d)" % code)
            return 1
        if not pair % 2:
            wb, cb, _ = run(hello)
        a_wall.append(wa), a_cpu.append(ca), b_wall.append(wb), b_cpu.append(cb)
        wall_ratio.append(wa / wb)
        cpu_ratio.append(ca / cb if cb > 0 else float("nan"))
    ms = lambda values: "%.1f ms" % (statistics.median(values) * 1000)
    print("launch: wall %s, CPU %s; hello: wall %s, CPU %s" % (ms(a_wall), ms(a_cpu), ms(b_wall), ms(b_cpu)))
    print("median of the pairwise ratios (%d pairs): wall %.2f, CPU %.2f (aim: at most 1.2)" %
          (pairs, statistics.median(wall_ratio), statistics.median(cpu_ratio)))
    if pairs >= 4:
        quartiles = lambda values: "%.2f–%.2f" % tuple(statistics.quantiles(values, n=4)[0:3:2])
        print("middle half of the pairwise ratios: wall %s, CPU %s" % (quartiles(wall_ratio), quartiles(cpu_ratio)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
