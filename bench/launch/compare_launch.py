#!/usr/bin/env python3
"""Launch to the restored login beside the hello-world, as whole processes, in turn.

    compare_launch.py <bench_launch> <settings folder> [pairs] [cpu]

Runs `bench_launch launch <folder>` (A) and `bench_launch hello` (B) one after the other, `pairs`
times (30 unless given), optionally pinned to one CPU (taskset), and prints the medians of the
wall and CPU (user + system, from the kernel's accounting of the child) times of each side and the
medians of the pairwise ratios A/B. The folder must hold a prepared login (`bench_launch prepare`).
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
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    binary, folder = sys.argv[1], sys.argv[2]
    pairs = int(sys.argv[3]) if len(sys.argv) > 3 else 30
    prefix = ["taskset", "-c", sys.argv[4]] if len(sys.argv) > 4 else []
    launch = prefix + [binary, "launch", folder]
    hello = prefix + [binary, "hello"]
    a_wall, a_cpu, b_wall, b_cpu, wall_ratio, cpu_ratio = [], [], [], [], [], []
    for _ in range(pairs):
        wa, ca, code = run(launch)
        if code != 0:
            print("the launch did not restore the login (exit status %d)" % code)
            return 1
        wb, cb, _ = run(hello)
        a_wall.append(wa), a_cpu.append(ca), b_wall.append(wb), b_cpu.append(cb)
        wall_ratio.append(wa / wb)
        cpu_ratio.append(ca / cb if cb > 0 else float("nan"))
    ms = lambda values: "%.1f ms" % (statistics.median(values) * 1000)
    print("launch: wall %s, CPU %s; hello: wall %s, CPU %s" % (ms(a_wall), ms(a_cpu), ms(b_wall), ms(b_cpu)))
    print("median of the pairwise ratios (%d pairs): wall %.2f, CPU %.2f (aim: at most 1.2)" %
          (pairs, statistics.median(wall_ratio), statistics.median(cpu_ratio)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
