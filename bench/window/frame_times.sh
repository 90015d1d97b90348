#!/usr/bin/env bash
# Frame times of the real window while the wheel scrolls: the tablet dashboard, a list of 2,000
# vouchers and the booking calendar, at MC_WINDOW_SCALE=2 (2048 x 1536 pixels) under Xvfb.
# The window host writes one line per presented frame to MC_FRAME_LOG (milliseconds from the
# start of drawing to the end of presenting); this script takes the frames of each wheel burst
# and reports their median and 90th percentile.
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
app=$build/app/merchant-app
server=$build/sandbox/sandbox-server
for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "frame_times: $tool is missing" >&2; exit 2; }
done
[[ -x $app && -x $server ]] || { echo "frame_times: build merchant-app and sandbox-server first" >&2; exit 2; }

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

if ! xdpyinfo -display ":$display" >/dev/null 2>&1; then
  Xvfb ":$display" -screen 0 2200x1700x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do xdpyinfo -display ":$display" >/dev/null 2>&1 && break; sleep 0.1; done
fi
export DISPLAY=":$display"

"$server" --data "$scratch/data" --ca-file "$scratch/ca.pem" --quiet >"$scratch/server.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q "https://" "$scratch/server.out" 2>/dev/null && break; sleep 0.1; done
url=$(grep -o 'https://[^ ]*' "$scratch/server.out" | head -1)
host=${url#https://}; host=${host%%/*}

login="tap:login_country;scroll:United States;tap:United States;tap:login_email;type:owner@bluedoor.example;tap:login_password;type:bluedoor-demo;tap:login_button;alert:Dismiss;maybe:Not now;maybe:Skip"

# name|steps after the login
screens=(
  "dashboard|wait:1"
  "vouchers|tap:ic_gburger;tap:menu_ic_nav_promotions_active;tap:Search all vouchers;wait:2"
  "calendar|tap:floating_action_button;tap:Bookings;maybe:Calendar;wait:2"
)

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
  MC_WINDOW_SCALE=2 MC_FRAME_LOG=$log "$app" --idiom tablet --signed-out --settings-dir "$scratch/settings-$name" \
    --server "$url" --ca-file "$scratch/ca.pem" --status-host "$host" --tracking-host "$host" --log-host "$host" \
    --web-host "$host" "${args[@]}" >"$scratch/app-$name.out" 2>&1 &
  apppid=$!
  pids+=($apppid)
  # The window, then the screen reached by the steps.
  for _ in $(seq 100); do xdotool search --name "Merchant Companion" >/dev/null 2>&1 && break; sleep 0.2; done
  sleep 6
  settled "$log"
  window=$(xdotool search --name "Merchant Companion" | head -1)
  xdotool mousemove --window "$window" 1400 900
  start=$(wc -l <"$log")
  # Wheel notches down, then up again, one every 30 ms (faster than 60 frames a second would need).
  xdotool click --window "$window" --repeat "$notches" --delay 30 5
  xdotool click --window "$window" --repeat "$notches" --delay 30 4
  settled "$log"
  tail -n +"$((start + 1))" "$log" >"$scratch/burst-$name.log"
  kill "$apppid" 2>/dev/null || true
  wait "$apppid" 2>/dev/null || true
  python3 - "$name" "$scratch/burst-$name.log" <<'EOF'
import statistics, sys
name, path = sys.argv[1], sys.argv[2]
rows = [l.split() for l in open(path) if l.strip()]
ms = sorted(float(r[0]) for r in rows)
if not ms:
    print("%-10s no frames (the screen did not scroll)" % name)
    sys.exit(0)
p90 = ms[min(len(ms) - 1, int(round(0.9 * (len(ms) - 1))))]
moved = sum(1 for r in rows if len(r) > 3 and r[3] == "1")
print("%-10s frames %4d  median %6.2f ms  p90 %6.2f ms  max %6.2f ms  moved %d" %
      (name, len(ms), statistics.median(ms), p90, ms[-1], moved))
EOF
done
