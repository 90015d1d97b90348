#!/usr/bin/env bash
# Frame times of the real window while the wheel scrolls: the tablet dashboard, a list of 2,000
# vouchers and the booking calendar, at MC_WINDOW_SCALE=2 (2048 x 1536 pixels) under Xvfb.
# The window host writes one line per presented frame to MC_FRAME_LOG (milliseconds from the
# start of drawing to the end of presenting, and the main thread's CPU milliseconds in that
# span); this script takes the frames of each wheel burst and reports their median and 90th
# percentile, the median CPU time, and the X server's CPU time per frame when it started Xvfb.
#
#   bench/window/frame_times.sh [build dir] [display number] [notches per screen]
#
# Needs Xvfb, xdotool and python3. Starts its own sandbox-server (with 2,000 more vouchers for the
# demo merchant) and Xvfb on the display given (default :44), and stops both at the end.
# MC_WINDOW_PRESENT=texture measures the GL texture path instead of the window surface.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/default}
display=${2:-44}
notches=${3:-60}
source "$root/bench/window/common.sh"
mc_need frame_times Xvfb xdotool python3
mc_executables frame_times

scratch=$(mktemp -d /tmp/mc-frame-times-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# The demo data with 2,000 more vouchers of the demo merchant's first deal.
mkdir -p "$scratch/data"
cp "$root"/sandbox/data/*.json "$scratch/data/"
python3 - "$scratch/data/vouchers.json" <<'EOF'
import copy, json, sys
path = sys.argv[1]
data = json.load(open(path))
base = data["vouchers"][0]
for i in range(2000):
    v = copy.deepcopy(base)
    v["uuid"] = "7b2e0000-%04d-4b6e-8c1a-%012d" % (i % 10000, i)
    v["code"] = "BDB-%05d-BNCH" % i
    v["customer"] = {"firstName": "Bench", "lastName": "Customer %d" % i, "email": "bench%d@example.com" % i}
    v["fulfillment"]["reservedAt"] = "now-%dh" % (3 + i)
    data["vouchers"].append(v)
json.dump(data, open(path, "w"))
EOF

xserver=""
if ! xdpyinfo -display ":$display" >/dev/null 2>&1; then
  Xvfb ":$display" -screen 0 2200x1700x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  xserver=$!
  for _ in $(seq 50); do xdpyinfo -display ":$display" >/dev/null 2>&1 && break; sleep 0.1; done
fi
export DISPLAY=":$display"

"$server" --data "$scratch/data" --ca-file "$scratch/ca.pem" --quiet >"$scratch/server.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q "https://" "$scratch/server.out" 2>/dev/null && break; sleep 0.1; done
url=$(grep -o 'https://[^ ]*' "$scratch/server.out" | head -1)
host=${url#https://}; host=${host%%/*}

echo "frame_times: present ${MC_WINDOW_PRESENT:-surface}, $notches notches each way, load average $(cut -d' ' -f1-3 /proc/loadavg)"

login="tap:login_country;scroll:United States;tap:United States;tap:login_email;type:owner@bluedoor.example;tap:login_password;type:bluedoor-demo;tap:login_button;alert:Dismiss;tap:Skip;tap:Not now"

# name|steps after the login
screens=(
  "dashboard|wait:1"
  "vouchers|tap:ic_gburger;tap:menu_ic_nav_promotions_active;tap:Search all vouchers;wait:2"
  "calendar|tap:floating_action_button;tap:Bookings;tap:Calendar;see:calendar_grid;wait:2"
)

# CPU milliseconds a process has used (user and system).
cpu_ms() {
  [[ -n $1 && -r /proc/$1/stat ]] || { echo 0; return; }
  awk -v hz="$(getconf CLK_TCK)" '{ print ($14 + $15) * 1000 / hz }' "/proc/$1/stat"
}

settled() {  # waits until no frame was presented for a second
  local log=$1 last=-1 now
  for _ in $(seq 120); do
    now=$(wc -l <"$log" 2>/dev/null || echo 0)
    [[ $now == "$last" ]] && return 0
    last=$now
    sleep 1
  done
}

for entry in "${screens[@]}"; do
  name=${entry%%|*}
  steps=${entry#*|}
  log=$scratch/frames-$name.log
  : >"$log"
  args=()
  IFS=';' read -ra parts <<<"$login;$steps;wait:600"
  for s in "${parts[@]}"; do args+=(--step "$s"); done
  XDG_CACHE_HOME=$scratch/cache-$name MC_WINDOW_SCALE=2 MC_FRAME_LOG=$log "$app" --idiom tablet --signed-out --settings-dir "$scratch/settings-$name" \
    --server "$url" --ca-file "$scratch/ca.pem" --status-host "$host" --tracking-host "$host" --log-host "$host" \
    --web-host "$host" "${args[@]}" >"$scratch/app-$name.out" 2>&1 &
  apppid=$!
  pids+=($apppid)
  # The window, then the screen reached by the steps.
  for _ in $(seq 100); do xdotool search --name "Merchant Companion" >/dev/null 2>&1 && break; sleep 0.2; done
  sleep 6
  settled "$log"
  window=$(xdotool search --name "Merchant Companion" | head -1)
  # The pointer over the screen's content (the list or the calendar), then real wheel input
  # through the X server (XTEST), as a mouse gives it.
  xdotool mousemove --window "$window" 1400 900
  start=$(wc -l <"$log")
  xcpu=$(cpu_ms "$xserver")
  # Wheel notches down, then up again, one every 30 ms (faster than 60 frames a second would need).
  xdotool click --repeat "$notches" --delay 30 5
  xdotool click --repeat "$notches" --delay 30 4
  settled "$log"
  xcpu=$(awk -v a="$xcpu" -v b="$(cpu_ms "$xserver")" 'BEGIN { print b - a }')
  tail -n +"$((start + 1))" "$log" >"$scratch/burst-$name.log"
  [[ -n ${MC_FRAME_TIMES_KEEP:-} ]] && cp "$scratch/burst-$name.log" "$MC_FRAME_TIMES_KEEP-$name.log"
  kill "$apppid" 2>/dev/null || true
  wait "$apppid" 2>/dev/null || true
  python3 - "$name" "$scratch/burst-$name.log" "$xcpu" <<'EOF'
import statistics, sys
name, path, xcpu = sys.argv[1], sys.argv[2], float(sys.argv[3])
rows = [l.split() for l in open(path) if l.strip()]
ms = sorted(float(r[0]) for r in rows)
if not ms:
    print("%-10s no frames (the screen did not scroll)" % name)
    sys.exit(0)
def p90(values):
    return values[min(len(values) - 1, int(round(0.9 * (len(values) - 1))))]
cpu = sorted(float(r[4]) for r in rows if len(r) > 4)
moved = sum(1 for r in rows if len(r) > 3 and r[3] == "1")
line = "%-10s frames %4d  median %6.2f ms  p90 %6.2f ms  max %6.2f ms  moved %d" % (
    name, len(ms), statistics.median(ms), p90(ms), ms[-1], moved)
if cpu:
    line += "  cpu median %5.2f ms  p90 %5.2f ms" % (statistics.median(cpu), p90(cpu))
if xcpu > 0:
    line += "  X server cpu %5.2f ms/frame" % (xcpu / len(ms))
print(line)
EOF
done
