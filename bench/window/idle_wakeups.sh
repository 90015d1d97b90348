#!/usr/bin/env bash
# Wake-ups of an idle application: the real application logged in, brought to one of its main
# screens, in its window under Xvfb (or headless with --headless), against its own sandbox-server,
# then left alone. Per screen and idiom it counts, over the given seconds, how often each thread
# went to sleep and woke again (the kernel's voluntary context switches) and the frames drawn;
# then, in a second span of the same length, it traces the main thread's waits (strace) and sorts
# what ended each one:
#   network  a socket to the stand-in became readable; the stand-in's log says which requests were
#            answered in the span (the push stream's long poll is answered every 20 s: real work)
#   display  the X connection (input, exposure)
#   posted   work posted from another thread (the run loop's eventfd)
#   timer    the wait timed out: a timer or delayed work came due
#   futex    the main thread blocked on a lock or a condition
# A wake-up that follows a network wake-up within 0.5 s (the answer's decoding, the next poll)
# counts with it. Everything else is a wake-up with nothing to do; the target is none.
#
#   bench/window/idle_wakeups.sh [build dir] [display number] [seconds] [--headless]
#                                [--idiom phone|tablet|both] [--screen NAME|all]
#
# Screens: dashboard, vouchers, calendar, pending, payments, reviews (default: all of them, on
# both idioms). Needs Xvfb (for the window), strace and python3. Starts its own sandbox-server and
# Xvfb on the display given (default :45), and stops both at the end. MC_IDLE_KEEP=PREFIX keeps
# each run's strace and stand-in log.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
headless=""
idioms="phone tablet"
only="all"
positional=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --headless) headless=1 ;;
    --idiom) [[ $2 == both ]] && idioms="phone tablet" || idioms=$2; shift ;;
    --screen) only=$2; shift ;;
    *) positional+=("$1") ;;
  esac
  shift
done
build=${positional[0]:-$root/build/default}
display=${positional[1]:-45}
seconds=${positional[2]:-30}
source "$root/bench/window/common.sh"
mc_need idle_wakeups strace python3
mc_executables idle_wakeups

scratch=$(mktemp -d /tmp/mc-idle-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

if [[ -z $headless ]]; then
  mc_need idle_wakeups Xvfb
  if ! xdpyinfo -display ":$display" >/dev/null 2>&1; then
    Xvfb ":$display" -screen 0 2200x1700x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do xdpyinfo -display ":$display" >/dev/null 2>&1 && break; sleep 0.1; done
  fi
  export DISPLAY=":$display"
fi

# The stand-in prints one line per request it answers (with the time it came), for telling the
# push stream's answers apart.
"$server" --data "$root/sandbox/data" --ca-file "$scratch/ca.pem" >"$scratch/server.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q "https://" "$scratch/server.out" 2>/dev/null && break; sleep 0.1; done
url=$(grep -o 'https://[^ ]*' "$scratch/server.out" | head -1)
host=${url#https://}; host=${host%%/*}

# No maybe: steps: they keep looking for their pop-up (a timer) for the rest of the run.
login_tablet="tap:login_country;scroll:United States;tap:United States;tap:login_email;type:owner@bluedoor.example;tap:login_password;type:bluedoor-demo;tap:login_button;alert:Dismiss;tap:Skip;tap:Not now"
login_phone="tap:login_country;scroll:United States;tap:United States;tap:login_email;type:owner@bluedoor.example;tap:login_password;type:bluedoor-demo;tap:login_button;tap:Not now"
# idiom|name|steps after the login|link (instead of steps)
screens=(
  "tablet|dashboard|see:Dashboard|"
  "tablet|vouchers|tap:ic_gburger;tap:menu_ic_nav_promotions_active;tap:Search all vouchers;see:Vouchers|"
  "tablet|calendar|tap:floating_action_button;tap:Bookings;tap:Calendar;see:calendar_grid|"
  "tablet|pending|tap:floating_action_button;tap:Bookings;tap:Pending;see:booking_pending_list|"
  "tablet|payments|tap:ic_gburger;tap:menu_ic_nav_payments_active;see:Payments|"
  "tablet|reviews|tap:ic_gburger;tap:menu_ic_nav_customers_active;see:Reviews|"
  "phone|dashboard|see:Merchant Center|"
  "phone|vouchers|tap:Units sold;tap:Search all vouchers;see:Vouchers|"
  "phone|calendar|tap:Reservations waiting for you;tap:Calendar;see:bookings_day_pages|"
  "phone|pending|tap:Reservations waiting for you;see:bookings_inbox_cards|"
  "phone|payments|see:Payments|merchant-companion://merchant/center/payments"
  "phone|reviews|see:Reviews|merchant-companion://merchant/center/customers"
)

counts() {  # per thread: id, name, voluntary and involuntary switches, CPU ticks
  python3 - "$1" <<'EOF'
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

frames() { grep -c . "$1" 2>/dev/null || echo 0; }

echo "idle_wakeups: ${headless:+headless, }${seconds} s per screen, load average $(cut -d' ' -f1-3 /proc/loadavg)"
failed=0
for entry in "${screens[@]}"; do
  IFS='|' read -r idiom name steps link <<<"$entry"
  [[ " $idioms " == *" $idiom "* ]] || continue
  [[ $only == all || $only == "$name" ]] || continue
  tag=$idiom-$name
  login=$login_tablet
  [[ $idiom == phone ]] && login=$login_phone
  # Opened by a link, the screen comes up after the login instead of the dashboard's message.
  [[ -n $link ]] && login=${login%;tap:Not now}
  args=(--run-seconds 3600)
  IFS=';' read -ra parts <<<"$login;$steps"
  for s in "${parts[@]}"; do args+=(--step "$s"); done
  [[ -n $headless ]] && args+=(--headless)
  [[ -n $link ]] && args+=("$link")
  # Its own caches: another instance's record files (an earlier run's, or a benchmark running
  # beside it) would be rolled and offered for upload by this one, which is not this screen's work.
  XDG_CACHE_HOME=$scratch/cache-$tag MC_FRAME_LOG=$scratch/frames-$tag.log "$app" --idiom "$idiom" \
    --settings-dir "$scratch/settings-$tag" \
    --server "$url" --ca-file "$scratch/ca.pem" --status-host "$host" --tracking-host "$host" --log-host "$host" \
    --web-host "$host" "${args[@]}" >"$scratch/app-$tag.out" 2>&1 &
  apppid=$!
  pids+=($apppid)

  # The login, the screen's requests and their pictures, then a quiet span: no frame came for
  # 5 s (waited for at most a minute). A step that cannot be done ends the application.
  sleep 20
  if ! kill -0 "$apppid" 2>/dev/null; then
    echo "$tag: the application ended early:"
    tail -n 5 "$scratch/app-$tag.out" | sed 's/^/    /'
    failed=1
    continue
  fi
  last=-1
  for _ in $(seq 12); do
    now=$(frames "$scratch/frames-$tag.log")
    [[ $now == "$last" ]] && break
    last=$now
    sleep 5
  done
  if ! kill -0 "$apppid" 2>/dev/null; then
    echo "$tag: the application ended before the quiet span:"
    tail -n 5 "$scratch/app-$tag.out" | sed 's/^/    /'
    failed=1
    continue
  fi

  counts "$apppid" >"$scratch/before" || { echo "$tag: the application ended"; failed=1; continue; }
  frames_before=$(frames "$scratch/frames-$tag.log")
  sleep "$seconds"
  counts "$apppid" >"$scratch/after" || { echo "$tag: the application ended"; failed=1; continue; }
  drawn=$(( $(frames "$scratch/frames-$tag.log") - frames_before ))

  # What ended each of the main thread's waits (strace slows what it traces: a second span).
  # -yy names each descriptor (the X connection, the eventfd, TCP peers).
  served_before=$(grep -c . "$scratch/server.out" || true)
  timeout "$((seconds + 1))" strace -p "$apppid" -yy -tt -T -e trace=poll,ppoll,epoll_wait,futex,nanosleep,clock_nanosleep,select \
    -o "$scratch/strace-$tag.txt" >/dev/null 2>&1 || true
  tail -n +"$((served_before + 1))" "$scratch/server.out" >"$scratch/served-$tag.txt"
  if [[ -n ${MC_IDLE_KEEP:-} ]]; then
    cp "$scratch/strace-$tag.txt" "$MC_IDLE_KEEP-$tag.strace"
    cp "$scratch/served-$tag.txt" "$MC_IDLE_KEEP-$tag.served"
    cp "$scratch/frames-$tag.log" "$MC_IDLE_KEEP-$tag.frames" 2>/dev/null || true
  fi
  kill "$apppid" 2>/dev/null || true
  wait "$apppid" 2>/dev/null || true

  python3 - "$tag" "$scratch/before" "$scratch/after" "$apppid" "$seconds" "$(getconf CLK_TCK)" "$drawn" \
    "$scratch/strace-$tag.txt" "$scratch/served-$tag.txt" <<'EOF'
import re, sys
tag, before_path, after_path, main, seconds, hz, drawn, trace_path, served_path = sys.argv[1:]
seconds, hz = float(seconds), int(hz)
def read(path):
    rows = {}
    for line in open(path):
        tid, name, vol, invol, ticks = line.rstrip("\n").split("\t")
        rows[tid] = (name, int(vol), int(invol), int(ticks))
    return rows
before, after = read(before_path), read(after_path)
total = 0
main_wakes = 0
main_cpu = 0.0
for tid, (name, vol, invol, ticks) in after.items():
    b = before.get(tid, (name, 0, 0, 0))
    total += vol - b[1]
    if tid == main:
        main_wakes = vol - b[1]
        main_cpu = (ticks - b[3]) * 1000.0 / hz

# The main thread's waits: the call that ended each, and the time.
def seconds_of(stamp):
    h, m, s = stamp.split(":")
    return int(h) * 3600 + int(m) * 60 + float(s)
events = []  # (time the wait ended, kind, detail)
for line in open(trace_path):
    m = re.match(r"(\d+:\d+:\d+\.\d+) (\w+)\((.*)", line.rstrip())
    if not m:
        continue
    stamp, call, rest = m.groups()
    took = re.search(r"<(\d+\.\d+)>$", rest)
    t = seconds_of(stamp) + (float(took.group(1)) if took else 0.0)
    if call in ("poll", "ppoll", "epoll_wait", "select"):
        end = re.search(r"\], \d+, (-?\d+)\) = (\d+)(.*)$", rest)
        if not end:
            continue
        timeout, ready, result = int(end.group(1)), int(end.group(2)), end.group(3)
        if timeout == 0:
            continue  # a look without waiting
        if ready == 0:
            events.append((t, "timer", ""))
            continue
        names = dict(re.findall(r"\{fd=(\d+)<([^>]*)>", rest))
        kinds, details = [], []
        for fd in re.findall(r"\{fd=(\d+), revents=", result):
            what = names.get(fd, "?")
            details.append(what)
            if what.startswith("TCP"):
                kinds.append("network")
            elif "X11" in what or (what.startswith("UNIX") and "->" in what):
                kinds.append("display")
            elif "eventfd" in what:
                kinds.append("posted")
            elif "timerfd" in what:
                kinds.append("timer")
            else:
                kinds.append("other")
        if not kinds:
            continue
        kind = "network" if "network" in kinds else kinds[0]
        events.append((t, kind, ",".join(details)))
    elif call == "futex" and "FUTEX_WAIT" in rest and " = 0" in rest or (call == "futex" and "ETIMEDOUT" in rest):
        events.append((t, "futex", "timed out" if "ETIMEDOUT" in rest else ""))
events.sort()

# The stand-in's answers in the span (its line per request).
served = [l.strip() for l in open(served_path) if l.strip()]
push = [l for l in served if "/stream" in l]
others = [l for l in served if "/stream" not in l]

counted = {}
idle = []
last_network = None
for t, kind, detail in events:
    if kind == "network":
        last_network = t
    elif last_network is not None and t - last_network <= 0.5:
        kind = "after network"
    counted[kind] = counted.get(kind, 0) + 1
    if kind not in ("network", "after network"):
        idle.append((t, kind, detail))
parts = ", ".join("%s %d" % (k, v) for k, v in sorted(counted.items()))
print("%-17s main thread %3d wake-ups (%.2f/s), cpu %4.0f ms, all threads %3d; frames %s" % (
    tag, main_wakes, main_wakes / seconds, main_cpu, total, drawn))
print("%-17s traced span: %s; stand-in answered %d push poll(s), %d other request(s)" % (
    "", parts or "no wake-up", len(push), len(others)))
print("%-17s wake-ups with nothing to do: %d (%.2f/s)" % ("", len(idle), len(idle) / seconds))
for t, kind, detail in idle[:8]:
    print("%-17s   %s %s" % ("", kind, detail[:120]))
for l in others[:5]:
    print("%-17s   request: %s" % ("", l[:140]))
EOF
done
exit "$failed"
