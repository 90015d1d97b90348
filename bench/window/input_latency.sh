#!/usr/bin/env bash
# Input to screen: from the X server's time stamp of an input (a wheel notch, a key, a click) to
# the end of presenting the frame that shows its effect, with the event's handling, the layout,
# the drawing and any wait for the main thread included. The real application in its window under
# Xvfb at MC_WINDOW_SCALE=2 (tablet, 2048 x 1536 pixels), driven by xdotool through the X server's
# test extension, as a mouse and a keyboard are.
#
#   bench/window/input_latency.sh [--build DIR] [--display N] [--busy N] [--notches N]
#                                 [--screens "vouchers-2k vouchers-100k calendar pending code"]
#                                 [--cpus LIST] [--busy-cpus LIST] [--log FILE]
#   bench/window/input_latency.sh --all     # the acceptance run: every screen, 4 pinned busy loops
#
# --all: the five screens, four busy loops, the application and its Xvfb on CPUs 0,1 and the
# busy loops on CPUs 2-5 (the stand-ins, the back end, wherever the system puts them) (unless --cpus / --busy-cpus say otherwise), a table at the
# end and the whole output kept in bench/logs/input_latency-all-<date>.txt (or --log FILE).
# --cpus pins the application and the Xvfb this script starts (taskset); --busy-cpus pins the
# busy loops, one CPU each in turn.
#
# The window host writes one line per input to MC_INPUT_LOG (see WindowHost): its kind (w wheel,
# k key, d/u button down/up), the milliseconds from the event's server time stamp to the end of
# presenting the frame of the pass that handled it, and the parts: to the start of handling,
# handling, layout, the rest of drawing and presenting. An input whose pass presented nothing is
# counted apart ("no frame"). Reports per screen and kind the count, median, p90, p99 and worst,
# and for the slowest tenth where their time went.
#
# --busy N runs N busy loops (`sh -c 'while :; do :; done'`, nice 0) beside the application while
# the inputs are given (not during the login). Needs Xvfb, xdotool and python3. Starts its own
# sandbox-servers (the demo data with 2,000 and with 100,000 more vouchers of the demo merchant)
# and Xvfb, and stops them at the end. MC_INPUT_KEEP=PREFIX keeps each screen's input and frame
# lines as PREFIX-<screen>-input.log and PREFIX-<screen>-frames.log; MC_INPUT_PERF=PREFIX records
# the application's samples while the inputs are given (perf record -g) as PREFIX-<screen>.data.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build/default
display=46
busy=0
notches=150
screens="vouchers-2k vouchers-100k calendar pending code"
cpus=""
busy_cpus=""
log=""
all=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build=$2; shift ;;
    --display) display=$2; shift ;;
    --busy) busy=$2; shift ;;
    --notches) notches=$2; shift ;;
    --screens) screens=$2; shift ;;
    --cpus) cpus=$2; shift ;;
    --busy-cpus) busy_cpus=$2; shift ;;
    --log) log=$2; shift ;;
    --all) all=1 ;;
    *) echo "input_latency: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
if [[ $all == 1 ]]; then
  busy=4
  screens="vouchers-2k vouchers-100k calendar pending code"
  [[ -n $cpus ]] || cpus=0,1
  [[ -n $busy_cpus ]] || busy_cpus=2,3,4,5
  [[ -n $log ]] || log=$root/bench/logs/input_latency-all-$(date +%Y%m%d-%H%M).txt
fi
if [[ -n $log ]]; then
  # Everything printed from here on also goes to the log.
  mkdir -p "$(dirname "$log")"
  exec > >(tee "$log") 2>&1
fi
pin=()
[[ -z $cpus ]] || pin=(taskset -c "$cpus")
source "$root/bench/window/common.sh"
[[ -z $cpus$busy_cpus ]] || mc_need input_latency taskset
mc_need input_latency Xvfb xdotool python3
mc_executables input_latency

scratch=$(mktemp -d /tmp/mc-input-latency-XXXXXX)
pids=()
busy_pids=()
stop_busy() {
  for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  busy_pids=()
}
cleanup() {
  stop_busy
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  # Only what the script started by id: a bare wait would also wait for the log's tee, which
  # waits for the script's own output to close.
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT
start_busy() {
  local list=() i
  [[ -z $busy_cpus ]] || IFS=',' read -ra list <<<"$busy_cpus"
  for i in $(seq 0 $((busy - 1))); do
    if [[ ${#list[@]} -gt 0 ]]; then
      taskset -c "${list[i % ${#list[@]}]}" nice -n 0 sh -c 'while :; do :; done' &
    else
      nice -n 0 sh -c 'while :; do :; done' &
    fi
    busy_pids+=($!)
  done
}

if ! xdpyinfo -display ":$display" >/dev/null 2>&1; then
  "${pin[@]}" Xvfb ":$display" -screen 0 2200x1700x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do xdpyinfo -display ":$display" >/dev/null 2>&1 && break; sleep 0.1; done
fi
export DISPLAY=":$display"

# One stand-in per data set, started when first needed.
declare -A urls
stand_in() {  # count -> sets $url and $host
  local count=$1
  if [[ -z ${urls[$count]:-} ]]; then
    python3 "$root/bench/window/make_vouchers.py" "$scratch/data-$count" "$count" >"$scratch/code-$count"
    "$server" --data "$scratch/data-$count" --ca-file "$scratch/ca-$count.pem" --quiet >"$scratch/server-$count.out" 2>&1 &
    pids+=($!)
    for _ in $(seq 600); do grep -q "https://" "$scratch/server-$count.out" 2>/dev/null && break; sleep 0.1; done
    urls[$count]=$(grep -o 'https://[^ ]*' "$scratch/server-$count.out" | head -1)
  fi
  url=${urls[$count]}
  host=${url#https://}; host=${host%%/*}
  ca=$scratch/ca-$count.pem
  code=$(cat "$scratch/code-$count")
}

login="tap:login_country;scroll:United States;tap:United States;tap:login_email;type:owner@bluedoor.example;tap:login_password;type:bluedoor-demo;tap:login_button;alert:Dismiss;tap:Skip;tap:Not now"
vouchers="tap:ic_gburger;tap:menu_ic_nav_promotions_active;tap:Search all vouchers;see:Vouchers;wait:3"
declare -A steps=(
  [vouchers-2k]="$vouchers"
  [vouchers-100k]="$vouchers"
  [calendar]="tap:floating_action_button;tap:Bookings;tap:Calendar;see:calendar_grid;wait:2"
  [pending]="tap:floating_action_button;tap:Bookings;tap:Pending;see:booking_pending_list;wait:2"
  [code]="tap:floating_action_button;tap:Redeem;alert:Dismiss;tap:By code;see:Voucher code;tap:redemption_code_field;wait:2"
)
campaigns="tap:ic_gburger;tap:menu_ic_nav_promotions_active;see:Search all vouchers;wait:2"
steps[list-10k]=$campaigns
steps[list-100k]=$campaigns
declare -A data=([vouchers-2k]=2000 [vouchers-100k]=100000 [calendar]=2000 [pending]=2000 [code]=2000
  [list-10k]=10000 [list-100k]=100000)

settled() {  # waits until no frame was presented for a second
  local log=$1 last=-1 now
  for _ in $(seq 120); do
    now=$(wc -l <"$log" 2>/dev/null || echo 0)
    [[ $now == "$last" ]] && return 0
    last=$now
    sleep 1
  done
}

# The inputs of a screen, through the X server.
give_inputs() {
  local name=$1 window=$2
  case $name in
    code)
      for _ in $(seq $((notches / 16 + 1))); do
        xdotool type --delay 60 "73510246"
        for _ in $(seq 8); do xdotool key BackSpace; sleep 0.06; done
      done
      ;;
    calendar)
      xdotool mousemove --window "$window" 1400 900
      xdotool click --repeat "$notches" --delay 40 5
      xdotool click --repeat "$notches" --delay 40 4
      # Days of the month grid (two of its weeks), one click each: the day's reservations show.
      for y in 660 764 660; do
        for x in 52 152 256 356 460 560 664; do
          xdotool mousemove --window "$window" "$x" "$y" click 1
          sleep 0.25
        done
      done
      ;;
    list-*)
      # The campaigns screen's "Search all vouchers": the first list screen.
      xdotool mousemove --window "$window" 200 208 click 1
      settled "$frame_log"
      xdotool mousemove --window "$window" 1400 900
      xdotool click --repeat "$notches" --delay 40 5
      xdotool click --repeat "$notches" --delay 40 4
      settled "$frame_log"
      # The search button, then the first five digits of a code of the data and Return.
      xdotool mousemove --window "$window" 1912 84 click 1
      sleep 1.5
      xdotool type --delay 80 "${code:0:5}"
      sleep 0.5
      xdotool key Return
      ;;
    *)
      xdotool mousemove --window "$window" 1400 900
      xdotool click --repeat "$notches" --delay 40 5
      xdotool click --repeat "$notches" --delay 40 4
      ;;
  esac
}

summary=$scratch/summary
: >"$summary"
echo "input_latency: scale 2, tablet, $busy busy loops beside${busy_cpus:+ on CPUs $busy_cpus}, $notches notches each way;" \
  "application${cpus:+ on CPUs $cpus}; $(nproc) CPUs; commit $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo -)"
echo "input_latency: $(date -u '+%Y-%m-%d %H:%M UTC'), uptime: $(uptime)"
for name in $screens; do
  [[ -n ${steps[$name]:-} ]] || { echo "input_latency: unknown screen $name" >&2; exit 2; }
  stand_in "${data[$name]}"
  input_log=$scratch/input-$name.log
  frame_log=$scratch/frames-$name.log
  : >"$input_log"
  : >"$frame_log"
  args=()
  IFS=';' read -ra parts <<<"$login;${steps[$name]};wait:600"
  for s in "${parts[@]}"; do args+=(--step "$s"); done
  XDG_CACHE_HOME=$scratch/cache-$name MC_WINDOW_SCALE=2 MC_FRAME_LOG=$frame_log MC_INPUT_LOG=$input_log \
    "${pin[@]}" "$app" --idiom tablet --signed-out --settings-dir "$scratch/settings-$name" --server "$url" --ca-file "$ca" \
    --status-host "$host" --tracking-host "$host" --log-host "$host" --web-host "$host" "${args[@]}" \
    >"$scratch/app-$name.out" 2>&1 &
  apppid=$!
  pids+=($apppid)
  for _ in $(seq 100); do xdotool search --name "Merchant Companion" >/dev/null 2>&1 && break; sleep 0.2; done
  # The steps (the login, the screen), then quiet.
  sleep 8
  settled "$frame_log"
  window=$(xdotool search --name "Merchant Companion" | head -1)
  : >"$input_log"
  load_before=$(cut -d' ' -f1 /proc/loadavg)
  start_busy
  sleep 0.5
  perfpid=""
  if [[ -n ${MC_INPUT_PERF:-} ]]; then
    perf record -q -e cpu-clock -F 2000 --call-graph "${MC_INPUT_PERF_CALLS:-fp}" -p "$apppid" -o "$MC_INPUT_PERF-$name.data" >/dev/null 2>&1 &
    perfpid=$!
    sleep 0.5
  fi
  give_inputs "$name" "$window"
  settled "$frame_log"
  if [[ -n $perfpid ]]; then kill -INT "$perfpid" 2>/dev/null || true; wait "$perfpid" 2>/dev/null || true; fi
  stop_busy
  load_after=$(cut -d' ' -f1 /proc/loadavg)
  rss=$(awk '/VmRSS/ { print $2 }' "/proc/$apppid/status" 2>/dev/null || echo 0)
  hwm=$(awk '/VmHWM/ { print $2 }' "/proc/$apppid/status" 2>/dev/null || echo 0)
  if [[ -n ${MC_INPUT_KEEP:-} ]]; then
    cp "$input_log" "$MC_INPUT_KEEP-$name-input.log"
    cp "$frame_log" "$MC_INPUT_KEEP-$name-frames.log"
  fi
  kill "$apppid" 2>/dev/null || true
  wait "$apppid" 2>/dev/null || true
  python3 - "$name" "$input_log" "$load_before" "$load_after" "$rss" "$hwm" "$frame_log" "$summary" <<'PYEOF'
import math, statistics, sys
name, path, before, after, rss, hwm, frames, summary = sys.argv[1:9]
rows = [l.split() for l in open(path) if l.strip()]
def pct(values, q):
    return values[max(0, math.ceil(q * len(values)) - 1)]
names = {"w": "wheel", "k": "key", "d": "button down", "u": "click (up)"}
print("%s (load %s -> %s, RSS %d MB, peak %d MB)" % (name, before, after, int(rss) // 1024, int(hwm) // 1024))
if name.startswith("list-"):
    # From an input's server time stamp to the end of the last frame before the screen was still
    # for a second: the list shown, the search answered.
    ends = [float(l.split()[5]) for l in open(frames) if len(l.split()) > 5]
    def settled_after(stamp):
        later = [e for e in ends if (e - stamp) % 2**32 < 2**31]
        if not later:
            return None
        last = later[0]
        for e in later[1:]:
            if e - last > 1000:
                break
            last = e
        return (last - stamp) % 2**32
    clicks = [r for r in rows if r[0] == "u"]
    keys = [r for r in rows if r[0] == "k"]
    if clicks:
        took = settled_after(int(clicks[0][-1]))
        print("  first list screen (click to the last frame before a still second): %s ms" % ("%.0f" % took if took is not None else "-"))
    if keys:
        took = settled_after(int(keys[-1][-1]))
        print("  search by code (Return to the last frame before a still second): %s ms" % ("%.0f" % took if took is not None else "-"))
for kind in "wkdu":
    mine = [r for r in rows if r[0] == kind]
    if not mine:
        continue
    shown = sorted((float(r[1]), r) for r in mine if r[1] != "-")
    none = len(mine) - len(shown)
    if not shown:
        print("  %-11s %4d inputs, none presented a frame in its pass" % (names[kind], len(mine)))
        continue
    ms = [s[0] for s in shown]
    line = "  %-11s n %4d  median %6.2f  p90 %6.2f  p99 %6.2f  worst %6.2f ms" % (
        names[kind], len(ms), statistics.median(ms), pct(ms, 0.9), pct(ms, 0.99), ms[-1])
    if kind != "d":
        with open(summary, "a") as out:
            out.write("%s %s %d %d %.2f %.2f %.2f %.2f %s %s\n" % (name, kind, len(ms), none, statistics.median(ms),
                                                            pct(ms, 0.9), pct(ms, 0.99), ms[-1], before, after))
    if none:
        line += "  (%d without a frame)" % none
    print(line)
    slow = [s[1] for s in shown[int(len(shown) * 0.9):]]
    parts = [statistics.median(float(r[i]) for r in slow) for i in range(2, 6)]
    print("  %-11s slowest tenth, median parts: to handling %.2f, handling %.2f, layout %.2f, draw+present %.2f ms"
          % ("", *parts))
PYEOF
done

# The table of every screen: the goals are p99 <= 16.7 ms and median <= 8 ms.
python3 - "$summary" "$busy" <<'PYEOF'
import sys
rows = [l.split() for l in open(sys.argv[1]) if l.strip()]
kinds = {"w": "wheel notches", "k": "keys", "u": "clicks (up)"}
print()
print("input to screen, scale 2, tablet, %s busy loops beside (ms; load: 1-minute average before -> after the inputs)" % sys.argv[2])
print("| %-14s | %-13s | %5s | %8s | %6s | %6s | %6s | %6s | %-16s | %-5s |" % (
    "screen", "inputs", "n", "no frame", "median", "p90", "p99", "worst", "load", "goal"))
print("|" + "|".join("-" * (w + 2) for w in (14, 13, 5, 8, 6, 6, 6, 6, 16, 5)) + "|")
for name, kind, n, none, median, p90, p99, worst, before, after in rows:
    met = float(p99) <= 16.7 and float(median) <= 8
    print("| %-14s | %-13s | %5s | %8s | %6s | %6s | %6s | %6s | %-16s | %-5s |" % (
        name, kinds.get(kind, kind), n, none, median, p90, p99, worst, before + " -> " + after, "met" if met else "not"))
PYEOF
echo "input_latency: done $(date -u '+%H:%M UTC'), uptime: $(uptime)"
if [[ -n $log ]]; then echo "input_latency: log in $log"; fi
