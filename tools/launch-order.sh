#!/usr/bin/env bash
# Writes app/launch-order.txt: the functions of the program that a headless launch runs (the
# restored login's first screen first, then what the quit adds), for the linker to place side by
# side at the start of the program's code. Scattered over the whole code, the launch touches three
# times as many pages, and every page a process touches first costs it a fault or a page-table
# entry.
#
#   tools/launch-order.sh [build folder]      (build/default unless given; needs valgrind)
#
# Run it again when the launch's code has moved a lot; a name that is gone is skipped by the
# linker, a function missing from the list is placed after the listed ones.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
app=$build/app/merchant-app
bench=$build/bench/launch/bench_launch
for program in "$app" "$bench"; do
  [ -x "$program" ] || { echo "no $program: build merchant-app and bench_launch first" >&2; exit 1; }
done
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder=$work/settings
mkdir -p "$folder"
"$bench" prepare "$folder" >/dev/null
export XDG_CACHE_HOME=$folder/cache XDG_DATA_HOME=$folder/data
closed=127.0.0.1:9
valgrind -q --tool=callgrind --demangle=no --callgrind-out-file="$work/app.out" "$app" --headless \
  --settings-dir "$folder" --run-seconds 0 --server "https://$closed/" --status-host $closed \
  --tracking-host $closed --log-host $closed --web-host $closed >/dev/null 2>&1
valgrind -q --tool=callgrind --demangle=no --callgrind-out-file="$work/bench.out" "$bench" launch "$folder" \
  >/dev/null 2>&1

# Written aside first: a run that fails leaves the list as it was.
python3 - "$work/bench.out" "$work/app.out" >"$work/order.txt" <<'EOF'
import re
import sys

# Callgrind names an object or a function in full once, then by its number: "(12) name", "(12)".
def resolve(value, table):
    found = re.match(r"\((\d+)\)(?: (.*))?$", value)
    if not found:
        return value
    if found.group(2):
        table[found.group(1)] = found.group(2)
    return table.get(found.group(1), value)

print("# The functions a headless launch runs, placed together by the linker (tools/launch-order.sh).")
seen = set()
for path in sys.argv[1:]:
    objects, functions, current = {}, {}, None
    for line in open(path, encoding="utf-8", errors="replace"):
        key, _, value = line.rstrip("\n").partition("=")
        if key == "ob":
            current = resolve(value, objects)
        elif key == "cob":
            resolve(value, objects)
        elif key == "cfn":
            resolve(value, functions)
        elif key == "fn":
            name = re.sub(r"'\d+$", "", resolve(value, functions))
            program = current.rsplit("/", 1)[-1] if current else ""
            if program in ("merchant-app", "bench_launch") and not name.startswith("0x") and name not in seen:
                seen.add(name)
                print(name)
EOF
mv "$work/order.txt" app/launch-order.txt
echo "app/launch-order.txt: $(grep -vc '^#' app/launch-order.txt) functions"
