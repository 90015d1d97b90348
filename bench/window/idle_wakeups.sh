#!/usr/bin/env bash
# Wake-ups of an idle application: the real application logged in on the tablet dashboard, in its
# window under Xvfb (or headless with --headless), against its own sandbox-server, left alone.
# Counts, over the given seconds, how often each thread went to sleep and woke again (the
# kernel's voluntary context switches), then, with strace, what ended each of the main thread's
# waits in a second span of the same length.
#
#   bench/window/idle_wakeups.sh [build dir] [display number] [seconds] [--headless]
#
# Needs Xvfb (for the window), strace and python3. Starts its own sandbox-server and Xvfb on the
# display given (default :45), and stops both at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
headless=""
positional=()
for a in "$@"; do
  if [[ $a == --headless ]]; then headless=1; else positional+=("$a"); fi
done
build=${positional[0]:-$root/build/default}
display=${positional[1]:-45}
seconds=${positional[2]:-30}
app=$build/app/merchant-app
server=$build/sandbox/sandbox-server
for tool in strace python3; do
  command -v "$tool" >/dev/null || { echo "idle_wakeups: $tool is missing" >&2; exit 2; }
done
[[ -x $app && -x $server ]] || { echo "idle_wakeups: build merchant-app and sandbox-server first" >&2; exit 2; }

scratch=$(mktemp -d /tmp/mc-idle-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

if [[ -z $headless ]]; then
  command -v Xvfb >/dev/null || { echo "idle_wakeups: Xvfb is missing" >&2; exit 2; }
  if ! xdpyinfo -display ":$display" >/dev/null 2>&1; then
    Xvfb ":$display" -screen 0 2200x1700x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do xdpyinfo -display ":$display" >/dev/null 2>&1 && break; sleep 0.1; done
  fi
  export DISPLAY=":$display"
fi

"$server" --data "$root/sandbox/data" --ca-file "$scratch/ca.pem" --quiet >"$scratch/server.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q "https://" "$scratch/server.out" 2>/dev/null && break; sleep 0.1; done
url=$(grep -o 'https://[^ ]*' "$scratch/server.out" | head -1)
host=${url#https://}; host=${host%%/*}

# No maybe: steps, which keep looking for their pop-up for the rest of the run.
steps=(tap:login_country "scroll:United States" "tap:United States" tap:login_email type:owner@bluedoor.example
       tap:login_password type:bluedoor-demo tap:login_button alert:Dismiss tap:Skip "tap:Not now")
args=(--run-seconds 3600)
for s in "${steps[@]}"; do args+=(--step "$s"); done
[[ -n $headless ]] && args+=(--headless)
MC_FRAME_LOG=$scratch/frames.log "$app" --idiom tablet --settings-dir "$scratch/settings" \
  --server "$url" --ca-file "$scratch/ca.pem" --status-host "$host" --tracking-host "$host" --log-host "$host" \
  --web-host "$host" "${args[@]}" >"$scratch/app.out" 2>&1 &
apppid=$!
pids+=($apppid)

# The login, the dashboard's requests and their pictures, then a quiet span.
sleep 25
if ! kill -0 "$apppid" 2>/dev/null; then
  echo "idle_wakeups: the application ended early:" >&2
  tail -n 20 "$scratch/app.out" >&2
  exit 1
fi
echo "idle_wakeups: ${headless:+headless, }$(grep -c . "$scratch/frames.log" 2>/dev/null || echo 0) frames drawn so far, load average $(cut -d' ' -f1-3 /proc/loadavg)"

counts() {  # per thread: id, name, voluntary and involuntary switches, CPU ticks
  python3 - "$apppid" <<'EOF'
import os, sys
pid = sys.argv[1]
for tid in os.listdir("/proc/%s/task" % pid):
    try:
        name = open("/proc/%s/task/%s/comm" % (pid, tid)).read().strip()
        status = dict(l.split(":", 1) for l in open("/proc/%s/task/%s/status" % (pid, tid)) if ":" in l)
        stat = open("/proc/%s/task/%s/stat" % (pid, tid)).read()
        fields = stat[stat.rindex(")") + 2:].split()
        print("%s\t%s\t%s\t%s\t%d" % (tid, name, status["voluntary_ctxt_switches"].strip(),
                                       status["nonvoluntary_ctxt_switches"].strip(), int(fields[11]) + int(fields[12])))
    except (OSError, KeyError, ValueError):
        pass
EOF
}
counts >"$scratch/before"
frames_before=$(grep -c . "$scratch/frames.log" 2>/dev/null || echo 0)
sleep "$seconds"
counts >"$scratch/after"
frames_after=$(grep -c . "$scratch/frames.log" 2>/dev/null || echo 0)
echo "idle_wakeups: frames drawn in the ${seconds} s: $((frames_after - frames_before))"
python3 - "$scratch/before" "$scratch/after" "$apppid" "$seconds" "$(getconf CLK_TCK)" <<'EOF'
import sys
def read(path):
    rows = {}
    for line in open(path):
        tid, name, vol, invol, ticks = line.rstrip("\n").split("\t")
        rows[tid] = (name, int(vol), int(invol), int(ticks))
    return rows
before, after = read(sys.argv[1]), read(sys.argv[2])
main, seconds, hz = sys.argv[3], float(sys.argv[4]), int(sys.argv[5])
total = 0
for tid, (name, vol, invol, ticks) in sorted(after.items(), key=lambda kv: int(kv[0])):
    b = before.get(tid, (name, 0, 0, 0))
    wakes = vol - b[1]
    total += wakes
    cpu = (ticks - b[3]) * 1000.0 / hz
    if wakes or tid == main:
        print("  %-8s %-16s %5d wake-ups (%.2f/s)  cpu %.0f ms%s" % (tid, name, wakes, wakes / seconds, cpu,
                                                                    "  <- main thread" if tid == main else ""))
print("  all threads: %d wake-ups (%.2f/s)" % (total, total / seconds))
EOF

# What ended each of the main thread's waits (strace slows what it traces: a second span).
timeout "$((seconds + 1))" strace -p "$apppid" -tt -e trace=poll,ppoll,epoll_wait,futex,nanosleep,clock_nanosleep,select \
  -o "$scratch/strace.txt" >/dev/null 2>&1 || true
echo "idle_wakeups: the main thread's waits in a second span of ${seconds} s (strace):"
echo "  $(grep -c . "$scratch/strace.txt") system calls that wait"
head -40 "$scratch/strace.txt" | cut -c1-200
