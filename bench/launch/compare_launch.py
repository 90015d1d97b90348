#!/usr/bin/env python3
"""Launch to the restored login beside its floors, as whole processes, in turn.

    compare_launch.py <bench_launch> <settings folder> [pairs] [cpu] [--app merchant-app] [--pixels]

Runs `bench_launch launch <folder>` (A) and its floors one after the other, in a rotating order,
`pairs` times (30 unless given), optionally pinned to one CPU (taskset), and prints the medians of
the wall and CPU (user + system, from the kernel's accounting of the child) times of each side,
and for each floor the median of the pairwise ratios A/floor and the middle half of those ratios
(how noisy the machine was). The floors: `bench_launch hello` (the same 83 libraries, loaded and
linked, then a line printed) and `bench_launch_bare` (a C hello-world, beside bench_launch). The
folder must hold a prepared login (`bench_launch prepare`).

With --pixels (needs DISPLAY; MC_WINDOW_SCALE as the window should have it), A is
`bench_launch pixels <folder>`: the launch in a window up to the end of presenting the first frame
of the restored login's screen; the floors are `bench_launch hello-pixels` (the same libraries, a
window of the platform with an empty screen, to its first frame presented) and
`bench_launch_bare_pixels` (SDL2 alone: a window of the same size filled and presented).

With --app, A is the real executable started headless on that folder instead, from its start to
its end: `merchant-app --headless --run-seconds 0` (the login restored, the first screen shown,
then the quit: settings saved, queued work done, the process ended), every server on a closed
loopback port.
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
    pixels = "--pixels" in arguments
    if pixels:
        arguments.remove("--pixels")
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
    here = os.path.dirname(os.path.abspath(binary))
    launch = prefix + [binary, "pixels" if pixels else "launch", folder]
    if app:
        # What bench_launch does for its launch, from the command line: the caches and data below
        # the folder, every request to a closed loopback port.
        os.environ["XDG_CACHE_HOME"] = os.path.join(folder, "cache")
        os.environ["XDG_DATA_HOME"] = os.path.join(folder, "data")
        closed = "127.0.0.1:9"
        launch = prefix + [app, "--headless", "--settings-dir", folder, "--run-seconds", "0", "--server",
                           "https://%s/" % closed, "--status-host", closed, "--tracking-host", closed, "--log-host",
                           closed, "--web-host", closed]
    if pixels:
        floors = [("same libraries, first pixels", prefix + [binary, "hello-pixels"]),
                  ("SDL2 alone, first pixels", prefix + [os.path.join(here, "bench_launch_bare_pixels")])]
    else:
        floors = [("same libraries (hello)", prefix + [binary, "hello"]),
                  ("bare C hello", prefix + [os.path.join(here, "bench_launch_bare")])]
    sides = [("launch", launch)] + floors
    walls = {name: [] for name, _ in sides}
    cpus = {name: [] for name, _ in sides}
    for pair in range(pairs):
        # Each side goes first in turn, so that none always follows another.
        order = sides[pair % len(sides):] + sides[:pair % len(sides)]
        for name, command in order:
            wall, cpu, code = run(command)
            if code != 0:
                print("%s did not end well (exit status %d)" % (name, code))
                return 1
            walls[name].append(wall)
            cpus[name].append(cpu)
    ms = lambda values: "%.1f ms" % (statistics.median(values) * 1000)
    print("; ".join("%s: wall %s, CPU %s" % (name, ms(walls[name]), ms(cpus[name])) for name, _ in sides))
    for name, _ in floors:
        wall_ratio = [a / b for a, b in zip(walls["launch"], walls[name])]
        cpu_ratio = [a / b if b > 0 else float("nan") for a, b in zip(cpus["launch"], cpus[name])]
        line = "launch / %s, median of the pairwise ratios (%d pairs): wall %.2f, CPU %.2f" % (
            name, pairs, statistics.median(wall_ratio), statistics.median(cpu_ratio))
        if pairs >= 4:
            quartiles = lambda values: "%.2f-%.2f" % tuple(statistics.quantiles(values, n=4)[0:3:2])
            line += "; middle half: wall %s, CPU %s" % (quartiles(wall_ratio), quartiles(cpu_ratio))
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
