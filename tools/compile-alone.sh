#!/usr/bin/env bash
# Checks that every test file compiles alone. The build compiles a suite's test files a few to a
# unit (MC_UNITY_TESTS), where a file can lean by mistake on an include or a helper of a file
# before it in the same batch; it then breaks once a new file shifts the batches. Each file is
# parsed here on its own (-fsyntax-only) with the flags of the unit that holds it, without the
# precompiled header (which would hide a missing include of GoogleTest or the JSON library).
#
#   tools/compile-alone.sh [-j N] [--all] [--build DIR] [PATH...]
#
#   -j N      files parsed at a time (default: the number of CPUs)
#   --all     every source of the build (libraries, application, benchmarks), not only test files
#   --build   the configured build folder whose compile_commands.json gives the flags
#             (build/default unless given; configure it first, no build needed)
#   PATH...   only the files whose path (from the repository root) starts with one of these
#
# Prints each file that fails with the compiler's first lines, then a count; exits 1 if any fails.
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
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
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

root, build, jobs, check_all = sys.argv[1], os.path.abspath(sys.argv[2]), int(sys.argv[3]), sys.argv[4] == "1"
prefixes = [os.path.normpath(p) for p in sys.argv[5:]]
# A batch unit written by the build (cmake/Targets.cmake, mc_write_batches) includes its files by
# path relative to the repository root.
batch_line = re.compile(r'^#include "([^"]+)"\s*$')


def arguments(entry):
    return entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])


def alone(args, source):
    """The unit's command (compiler, flags, -o OUT -c UNIT) turned into a syntax check of one
    file, without the precompiled header."""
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


entries = json.load(open(os.path.join(build, "compile_commands.json")))
files = {}  # path from the repository root -> (the command of the unit that holds it, its folder)
for entry in entries:
    unit = os.path.abspath(os.path.join(entry["directory"], entry["file"]))
    members = []
    if unit.startswith(build + os.sep):
        with open(unit) as f:
            text = f.read()
        if not text.startswith("// Generated: a batch of"):
            continue  # the holders of the precompiled headers
        members = [m.group(1) for m in map(batch_line.match, text.splitlines()) if m]
    else:
        members = [os.path.relpath(unit, root)]
    for member in members:
        files.setdefault(member, (arguments(entry), entry["directory"]))


def wanted(path):
    if not check_all and not (path.startswith("tests/") and path.endswith("_test.cpp")):
        return False
    return not prefixes or any(path == p or path.startswith(p.rstrip("/") + "/") for p in prefixes)


def check(path):
    args, directory = files[path]
    command = alone(args, os.path.join(root, path))
    done = subprocess.run(command, cwd=directory, capture_output=True, text=True)
    return path, done.returncode, done.stderr


chosen = sorted(p for p in files if wanted(p))
if not chosen:
    print("compile-alone: no file matches", file=sys.stderr)
    sys.exit(2)
failed = []
with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
    for path, status, errors in pool.map(check, chosen):
        if status != 0:
            failed.append(path)
            lines = errors.splitlines()
            print(f"FAILS ALONE: {path}")
            print("\n".join("    " + l for l in lines[:12]))
            if len(lines) > 12:
                print(f"    ... ({len(lines) - 12} more lines)")
print(f"compile-alone: {len(chosen) - len(failed)} of {len(chosen)} files compile alone")
sys.exit(1 if failed else 0)
EOF
