#!/usr/bin/env bash
# Checks what compiling test files in batches (MC_UNITY_TESTS) takes for granted, and the batches
# themselves never show: a file added to a suite shifts its batches, and the build breaks if a
# file leaned on an include or a helper of a file before it in its batch, or if two files of the
# suite give a file-local name two meanings. So, parsing only (-fsyntax-only), with the flags of
# the unit that holds each file and without the build's precompiled header (it would hide a
# missing include of GoogleTest or of the JSON library; the check's own hold only what each unit
# includes itself, below):
#   - each test file alone;
#   - each suite's test files together in one unit, in the build's order (a suite of one batch
#     is that unit already, and the build compiles it).
# With --compiler clang++ the same parse is a check of the clang build too (its errors differ from
# gcc's: a structured binding captured by a lambda, say), and --units extends it to every source
# the build compiles, cheaply: the libraries' batches as they are, the other sources alone.
#
#   tools/compile-alone.sh [-j N] [--all | --units] [--compiler CXX] [--build DIR] [PATH...]
#
#   -j N        compilers run at a time (default: the number of CPUs)
#   --all       also every other source of the build alone (libraries, application, benchmarks)
#   --units     also the build's other units: each library batch in one, the sources that are
#               in no batch (application, stand-in, benchmarks, fuzz targets) alone
#   --compiler  parse with CXX (say clang++) instead of the build's compiler, with the build's
#               flags less those only gcc takes
#   --build     the configured build folder whose compile_commands.json gives the flags
#               (build/default unless given; configuring is enough, nothing needs to be built)
#   PATH...     only the files whose path from the repository root is or starts with one of these
#               (and the suites and units that hold them)
#
# Prints what it is about to check, how many of its checks are done every 25 s, what fails
# and what warns with the compiler's first lines, then a count; exits 1 if anything fails
# (warnings alone do not).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
all=0
compiler=
build=build/default
paths=()
while [ $# -gt 0 ]; do
  case $1 in
    -j) jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    --all) all=1; shift ;;
    --units) all=2; shift ;;
    --compiler) compiler=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    -h|--help) sed -n '2,/^set /{/^#/p}' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "compile-alone: unknown option $1" >&2; exit 2 ;;
    *) paths+=("$1"); shift ;;
  esac
done
[ -f "$build/compile_commands.json" ] || {
  echo "compile-alone: no $build/compile_commands.json: configure first (cmake --preset default -DMC_BUILD_TESTS=ON)" >&2
  exit 2
}

if [ -n "$compiler" ] && ! command -v "$compiler" >/dev/null; then
  echo "compile-alone: no $compiler here (bash tools/install-deps.sh installs it)" >&2
  exit 2
fi

python3 - "$PWD" "$build" "$jobs" "$all" "$compiler" "${paths[@]}" <<'EOF'
import atexit
import concurrent.futures
import json
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

# Each line as it is printed, also into a pipe (the test command's log).
sys.stdout.reconfigure(line_buffering=True)
root, build, jobs = sys.argv[1], os.path.abspath(sys.argv[2]), int(sys.argv[3])
check_all, check_units, compiler = sys.argv[4] == "1", sys.argv[4] == "2", sys.argv[5]
prefixes = [os.path.normpath(p).rstrip("/") for p in sys.argv[6:]]
clang = "clang" in os.path.basename(compiler)
# What gcc takes and clang does not (the flags come from a gcc build); what clang merely ignores
# (a -W or an optimisation of gcc's alone) it is told not to mention.
gcc_only = ("-fconcepts-diagnostics-depth=", "-fmax-errors=", "-fno-gnu-unique", "-fno-allow-store-data-races",
            "-flto-partition=", "-fcoroutines")
with_compiler = f" with {os.path.basename(compiler)}" if compiler else ""
# A batch unit written by the build (cmake/Targets.cmake, mc_write_batches), <target>_batch<N>.cpp,
# includes its files by path from the repository root.
batch_name = re.compile(r"^(.+)_batch(\d+)\.cpp$")
batch_line = re.compile(r'^#include "([^"]+)"\s*$')


# The compilers running now. A check stopped (Ctrl+C, a kill of its process group, a hang-up)
# stops them and starts no more, so that its folder, precompiled headers of hundreds of MB, can go.
children = set()
children_lock = threading.Lock()
stopping = threading.Event()


def call(args, cwd):
    """Runs a compiler as subprocess.run with its output captured would, where a stop ends it; once
    the check stops it starts nothing and fails."""
    with children_lock:
        if stopping.is_set():
            return subprocess.CompletedProcess(args, 1, "", "stopped")
        child = subprocess.Popen(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        children.add(child)
    try:
        out, err = child.communicate()
    finally:
        with children_lock:
            children.discard(child)
    return subprocess.CompletedProcess(args, child.returncode, out, err)


def stop_children():
    with children_lock:
        stopping.set()
        for child in children:
            try:
                child.terminate()
            except OSError:
                pass


def stopped(number, frame):
    stop_children()
    raise SystemExit(128 + number)


for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
    signal.signal(number, stopped)


def arguments(entry):
    return entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])


def syntax_check(args, source):
    """The unit's command (compiler, flags, -o OUT -c UNIT) turned into a syntax check of
    `source`, without the build's precompiled header; with --compiler, by that compiler."""
    result = args[:1]
    if compiler:
        # The C sources (the benchmarks' bare programs) go to the C compiler of the same family.
        c_source = source.endswith(".c")
        result = [compiler[:-2] if c_source and compiler.endswith("++") else compiler]
    skip = False
    for index, arg in enumerate(args[1:], 1):
        if skip:
            skip = False
        elif arg in ("-o", "-c", "-MF", "-MT", "-MQ") or (
                arg == "-include" and args[index + 1].endswith("cmake_pch.hxx")):
            skip = True
        elif arg in ("-Winvalid-pch", "-MD", "-MMD") or (clang and arg.startswith(gcc_only)):
            pass
        else:
            result.append(arg)
    if clang:
        result += ["-Wno-unknown-warning-option", "-Wno-ignored-optimization-argument"]
    return result + ["-fsyntax-only", source]


files = {}  # path from the repository root -> (the command of the unit that holds it, its folder)
batched = {}  # the unit of a batched target -> [(batch number, its files, command, folder)]
units = []  # the build's own units: (its file, the files it holds, command, folder)
for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
    unit = os.path.abspath(os.path.join(entry["directory"], entry["file"]))
    if unit.startswith(build + os.sep):
        with open(unit) as f:
            text = f.read()
        name = batch_name.match(os.path.basename(unit))
        if not name or not text.startswith("// Generated: a batch of"):
            continue  # the holders of the precompiled headers
        members = [m.group(1) for m in map(batch_line.match, text.splitlines()) if m]
        target = os.path.join(os.path.dirname(unit), name.group(1))
        batched.setdefault(target, []).append((int(name.group(2)), members, arguments(entry), entry["directory"]))
    else:
        members = [os.path.relpath(unit, root)]
    units.append((unit, members, arguments(entry), entry["directory"]))
    for member in members:
        files.setdefault(member, (arguments(entry), entry["directory"]))


def is_test(path):
    return path.startswith("tests/") and path.endswith("_test.cpp")


def matches(path):
    return not prefixes or any(path == p or path.startswith(p + "/") for p in prefixes)


def wanted(path):
    return (check_all or is_test(path)) and matches(path)


chosen = sorted(p for p in files if wanted(p))
chosen_set = set(chosen)
# --units: what the build compiles other than the test suites' batches (their files are parsed
# alone and together above), once each; a library batch as one unit, as the build has it.
own_units = []
if check_units:
    seen = set()
    for unit, members, args, directory in units:
        if all(map(is_test, members)) or not any(map(matches, members)):
            continue
        what = members[0] if len(members) == 1 else f"{os.path.relpath(unit, build)} ({len(members)} files)"
        if what in seen or what in chosen_set:
            continue
        seen.add(what)
        own_units.append((what, syntax_check(args, unit), directory))
if not chosen and not own_units:
    print("compile-alone: no file matches", file=sys.stderr)
    sys.exit(2)
work = tempfile.mkdtemp(prefix="compile-alone-")


@atexit.register
def remove_work():
    # However the check ends, short of a SIGKILL: its compilers first, they write into it.
    stop_children()
    shutil.rmtree(work, ignore_errors=True)


checks = []  # (what, command, folder): the suites first, the longest to parse
for target, batches in sorted(batched.items()):
    batches.sort(key=lambda batch: batch[0])
    members = [m for batch in batches for m in batch[1]]
    # The libraries' rule is looser: no name twice within a batch (cmake/Targets.cmake). A suite
    # in one batch is that unit already, which the build compiles.
    if not all(map(is_test, members)) or not any(m in chosen_set for m in members) or len(batches) == 1:
        continue
    unit = os.path.join(work, os.path.basename(target) + "_together.cpp")
    with open(unit, "w") as f:
        f.write("".join(f'#include "{m}"\n' for m in members))
    what = f"{os.path.relpath(target, build)} ({len(members)} files in one unit)"
    checks.append((what, syntax_check(batches[0][2], unit), batches[0][3]))
suites = len(checks)
for path in chosen:
    args, directory = files[path]
    checks.append((path, syntax_check(args, os.path.join(root, path)), directory))
checks += own_units


# The precompiled headers of the check (its own, not the build's): the third-party headers that
# every unit parses again otherwise, made once per set of flags. A unit gets only those of them it
# includes itself, directly or through its own headers, as its preprocessor alone finds them
# (-M, a fraction of a parse): a test file that forgets GoogleTest or JSON, and leaned on its
# batch neighbour for it, still fails. What the header moves is where those headers come: before
# the unit's first line instead of at its include.
shared_headers = ("gtest/gtest.h", "gmock/gmock.h", "nlohmann/json.hpp")


def flags_of(command):
    return tuple(command[:-2])  # less "-fsyntax-only SOURCE"


def included(check):
    """The shared headers the unit includes when parsed alone, or None if its preprocessing fails
    (the parse without a precompiled header then says why)."""
    what, command, directory = check
    done = call(list(flags_of(command)) + ["-M", command[-1]], directory)
    progress.count()
    if done.returncode != 0:
        return None
    deps = set(done.stdout.replace("\\\n", " ").split())
    return tuple(h for h in shared_headers if any(d.endswith("/" + h) for d in deps))


def make_header(numbered):
    """Precompiles the shared headers `key` names with the flags it names; its -include-pch (clang)
    or -include (gcc, which finds the .gch beside it) flags, or None if that fails."""
    number, key = numbered
    flags, headers = key
    header = os.path.join(work, f"shared{number}.h")
    with open(header, "w") as f:
        f.write("".join(f"#include <{h}>\n" for h in headers))
    output = header + (".pch" if clang else ".gch")
    done = call(list(flags) + ["-x", "c++-header", header, "-o", output], directory_of[key])
    progress.count()
    if done.returncode != 0 and stopping.is_set():
        return None
    if done.returncode != 0:
        print(f"compile-alone: no precompiled header of {', '.join(headers)}; parsing them in every unit:")
        print("\n".join("    " + l for l in done.stderr.splitlines()[:6]))
        return None
    return ["-include-pch", output] if clang else ["-include", header]


def run(check):
    what, command, directory = check
    done = call(command, directory)
    progress.count()
    return what, done.returncode, done.stderr


class Progress:
    """Says every 25 s how far the check got: on two CPUs it takes minutes, and a quiet one looks
    hung. (A little under the half minute after which the test command says that a quiet step
    still runs.)"""

    interval = 25

    def __init__(self):
        self.lock = threading.Lock()
        self.what, self.done, self.total = "", 0, 0
        self.started = time.monotonic()
        self.ended = threading.Event()
        threading.Thread(target=self.tell, daemon=True).start()

    def begin(self, what, total):
        with self.lock:
            self.what, self.done, self.total = what, 0, total

    def count(self):
        with self.lock:
            self.done += 1

    def tell(self):
        while not self.ended.wait(self.interval):
            with self.lock:
                print(f"compile-alone: {self.what} {self.done} of {self.total} done "
                      f"({time.monotonic() - self.started:.0f} s)")

    def end(self):
        self.ended.set()


progress = Progress()


print(f"compile-alone: {len(checks)} units to parse{with_compiler}, {jobs} at a time")
with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
    # What each unit includes: a fraction of a parse each, but as many of them.
    progress.begin("listing includes,", len(checks))
    keys = []
    for check, headers in zip(checks, pool.map(included, checks)):
        c_source = check[1][-1].endswith(".c")
        keys.append((flags_of(check[1]), headers) if headers and not c_source else None)
    users = {}
    directory_of = {}
    for check, key in zip(checks, keys):
        if key:
            users[key] = users.get(key, 0) + 1
            directory_of[key] = check[2]
    # A header used once would cost what it saves.
    wanted_keys = [key for key, count in users.items() if count > 1]
    progress.begin("making precompiled headers,", len(wanted_keys))
    made = dict(zip(wanted_keys, pool.map(make_header, enumerate(wanted_keys))))
    for index, (check, key) in enumerate(zip(checks, keys)):
        if made.get(key):
            what, command, directory = check
            checks[index] = (what, command[:1] + made[key] + command[1:], directory)


failed = []
warned = []
progress.begin("parsing,", len(checks))
with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
    for what, status, errors in pool.map(run, checks):
        if status == 0 and "warning:" not in errors:
            continue
        (warned if status == 0 else failed).append(what)
        lines = errors.splitlines()
        print(f"{'WARNS' if status == 0 else 'FAILS'}{with_compiler}: {what}")
        print("\n".join("    " + l for l in lines[:12]))
        if len(lines) > 12:
            print(f"    ... ({len(lines) - 12} more lines)")
progress.end()
parts = [f"{len(chosen)} files alone", f"{suites} suites of several batches in one unit each"]
if check_units:
    parts.append(f"{len(own_units)} other units of the build")
print(f"compile-alone{with_compiler}: " + ", ".join(parts[:-1]) + " and " + parts[-1] + ": "
      + (f"{len(failed)} failed" if failed else "all compile")
      + (f", {len(warned)} with warnings" if warned else ""))
if failed and clang:
    print("compile-alone: clang rejects what gcc takes: the clang build (docs/BUILDING.md, fuzz targets) breaks there")
sys.exit(1 if failed else 0)
EOF
