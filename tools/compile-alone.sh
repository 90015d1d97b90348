#!/usr/bin/env bash
# Checks what compiling test files in batches (MC_UNITY_TESTS) takes for granted, and the batches
# themselves never show: a file added to a suite shifts its batches, and the build breaks if a
# file leaned on an include or a helper of a file before it in its batch, or if two files of the
# suite give a file-local name two meanings. So, parsing only (-fsyntax-only), with the flags of
# the unit that holds each file and without the precompiled header (it would hide a missing
# include of GoogleTest or of the JSON library):
#   - each test file alone;
#   - each suite's test files together in one unit, in the build's order.
#
#   tools/compile-alone.sh [-j N] [--all] [--build DIR] [PATH...]
#
#   -j N      compilers run at a time (default: the number of CPUs)
#   --all     also every other source of the build alone (libraries, application, benchmarks)
#   --build   the configured build folder whose compile_commands.json gives the flags
#             (build/default unless given; configuring is enough, nothing needs to be built)
#   PATH...   only the files whose path from the repository root is or starts with one of these
#             (and the suites that hold them)
#
# Prints what fails with the compiler's first lines, then a count; exits 1 if anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
all=0
build=build/default
paths=()
while [ $# -gt 0 ]; do
  case $1 in
    -j) jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    --all) all=1; shift ;;
    --build) build=$2; shift 2 ;;
    -h|--help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "compile-alone: unknown option $1" >&2; exit 2 ;;
    *) paths+=("$1"); shift ;;
  esac
done
[ -f "$build/compile_commands.json" ] || {
  echo "compile-alone: no $build/compile_commands.json: configure first (cmake --preset default -DMC_BUILD_TESTS=ON)" >&2
  exit 2
}

python3 - "$PWD" "$build" "$jobs" "$all" "${paths[@]}" <<'EOF'
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

root, build, jobs, check_all = sys.argv[1], os.path.abspath(sys.argv[2]), int(sys.argv[3]), sys.argv[4] == "1"
prefixes = [os.path.normpath(p).rstrip("/") for p in sys.argv[5:]]
# A batch unit written by the build (cmake/Targets.cmake, mc_write_batches), <target>_batch<N>.cpp,
# includes its files by path from the repository root.
batch_name = re.compile(r"^(.+)_batch(\d+)\.cpp$")
batch_line = re.compile(r'^#include "([^"]+)"\s*$')


def arguments(entry):
    return entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])


def syntax_check(args, source):
    """The unit's command (compiler, flags, -o OUT -c UNIT) turned into a syntax check of
    `source`, without the precompiled header."""
    result = []
    skip = False
    for index, arg in enumerate(args):
        if skip:
            skip = False
        elif arg in ("-o", "-c", "-MF", "-MT", "-MQ") or (
                arg == "-include" and args[index + 1].endswith("cmake_pch.hxx")):
            skip = True
        elif arg not in ("-Winvalid-pch", "-MD", "-MMD"):
            result.append(arg)
    return result + ["-fsyntax-only", source]


files = {}  # path from the repository root -> (the command of the unit that holds it, its folder)
batched = {}  # the unit of a batched target -> [(batch number, its files, command, folder)]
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
    for member in members:
        files.setdefault(member, (arguments(entry), entry["directory"]))


def is_test(path):
    return path.startswith("tests/") and path.endswith("_test.cpp")


def wanted(path):
    if not check_all and not is_test(path):
        return False
    return not prefixes or any(path == p or path.startswith(p + "/") for p in prefixes)


chosen = sorted(p for p in files if wanted(p))
if not chosen:
    print("compile-alone: no file matches", file=sys.stderr)
    sys.exit(2)
chosen_set = set(chosen)
work = tempfile.mkdtemp(prefix="compile-alone-")
checks = []  # (what, command, folder): the suites first, the longest to parse
for target, batches in sorted(batched.items()):
    batches.sort(key=lambda batch: batch[0])
    members = [m for batch in batches for m in batch[1]]
    # The libraries' rule is looser: no name twice within a batch (cmake/Targets.cmake).
    if not all(map(is_test, members)) or not any(m in chosen_set for m in members):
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


def run(check):
    what, command, directory = check
    done = subprocess.run(command, cwd=directory, capture_output=True, text=True)
    return what, done.returncode, done.stderr


failed = []
with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
    for what, status, errors in pool.map(run, checks):
        if status != 0:
            failed.append(what)
            lines = errors.splitlines()
            print(f"FAILS: {what}")
            print("\n".join("    " + l for l in lines[:12]))
            if len(lines) > 12:
                print(f"    ... ({len(lines) - 12} more lines)")
for name in os.listdir(work):
    os.remove(os.path.join(work, name))
os.rmdir(work)
print(f"compile-alone: {len(chosen)} files alone and {suites} suites in one unit each: "
      + (f"{len(failed)} failed" if failed else "all compile"))
sys.exit(1 if failed else 0)
EOF
