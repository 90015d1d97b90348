#!/usr/bin/env bash
# A second `merchant-app LINK` during a demo run (as tools/run-app.sh starts it, or with the demo's
# settings folder given) reaches the demo's window and says so, whatever the second start's
# environment: the same session's runtime folder, none (a launcher), or another (another
# terminal). The demo opens the campaigns the link names.
#   DemoLink.sh APP SCRATCH
set -uo pipefail
app=$1
scratch=$2
# Runtime folders short enough for a socket, whatever the build folder's path.
runtimes=$(mktemp -d /tmp/mc-demo-link-XXXXXX)
trap 'rm -rf "$runtimes"' EXIT
mkdir -m 700 "$runtimes/demo" "$runtimes/other"
# Waits on the demo's process: what a loaded 2-CPU machine may take for a start (its stand-in
# and login) that takes a second or two on a quiet one. A wait that ends by its condition costs
# nothing more; app.demo_link's CTest timeout exceeds what they add up to.
demo_wait=120
# A link's start, and a demo run to its end, each bounded so.
run_wait=120

# Until the demo (process $1, output in $2) listens for links and says where, or it ended, or
# $demo_wait seconds went by; prints the socket's path (empty if none).
wait_for_socket() {
  local demo=$1 log=$2 socket= deadline=$((SECONDS + demo_wait))
  while [ "$SECONDS" -lt "$deadline" ]; do
    socket=$(sed -n 's/^INFO Link hand-off: links are taken at //p' "$log" | head -1)
    [ -n "$socket" ] && [ -S "$socket" ] && break
    kill -0 "$demo" 2>/dev/null || break
    sleep 0.1
  done
  echo "$socket"
}

# CASE: a name; ROUTE: "demo" (the demo in the folder "demo" of the usual settings folder) or
# "settings-dir" (the demo's settings folder given to both starts); LINK_RUNTIME: the second
# start's XDG_RUNTIME_DIR, "unset" for none.
run_case() {
  local name=$1 route=$2 link_runtime=$3
  echo "== $name"
  export MC_SETTINGS_DIR="$scratch/app-demo_link-settings"
  rm -rf "$MC_SETTINGS_DIR"
  local log="$scratch/app-demo_link-$name.log"
  local given=() expected="the link went to the running demo"
  if [ "$route" = settings-dir ]; then
    given=(--settings-dir "$MC_SETTINGS_DIR/given")
    expected="the link went to the running instance"
  fi
  XDG_RUNTIME_DIR="$runtimes/demo" timeout "$run_wait" "$app" --demo --headless "${given[@]}" --step see:Campaigns --run-seconds 0.2 >"$log" 2>&1 &
  local demo=$!
  # Until the demo listens for links and says where (or it ended early). The socket is named
  # after the settings folder, away from it: the folder's path may be longer than a socket's can be.
  local socket
  socket=$(wait_for_socket "$demo" "$log")
  echo "settings folder ${#MC_SETTINGS_DIR} characters long; the demo's socket is $socket"
  # Without the demo to hand it to, this would start an instance of its own that runs on.
  local environment=(env XDG_RUNTIME_DIR="$link_runtime")
  [ "$link_runtime" = unset ] && environment=(env -u XDG_RUNTIME_DIR)
  local out status
  out=$(timeout "$run_wait" "${environment[@]}" "$app" "${given[@]}" merchant-companion://merchant/center/deals 2>&1)
  status=$?
  echo "$out"
  if [ "$status" != 0 ] || ! grep -q "$expected" <<<"$out"; then
    echo "FAILED ($name): the link did not go to the demo (exit status $status)"
    kill "$demo" 2>/dev/null
    wait "$demo"
    return 1
  fi
  wait "$demo"
  status=$?
  if [ "$status" != 0 ] || ! grep -q "merchant-app: finished" "$log"; then
    echo "FAILED ($name): the demo did not show the link's campaigns (exit status $status):"
    cat "$log"
    return 1
  fi
  # The demo empties its folder when it ends.
  if [ "$route" = demo ]; then
    local leftover
    leftover=$(find "$MC_SETTINGS_DIR/demo" -mindepth 1 ! -name merchant-app.lock | head -3)
    if [ -n "$leftover" ]; then
      echo "FAILED ($name): the demo left $leftover behind"
      return 1
    fi
  fi
  if [ -z "$socket" ] || [ -e "$socket" ]; then
    echo "FAILED ($name): the demo's socket ('$socket') was not said or is still there"
    return 1
  fi
  echo "the link reached the demo"
}

# The demo's window is hung (stopped): a `merchant-app LINK` with the usual settings folder does not
# open a window of its own there; as with any running instance it says why and ends with status 1
# once its 5 s are up. So does each of several starts piled up meanwhile, each naming the demo it
# waited for: none of them is an instance of the merchant's own folder.
run_hung_case() {
  echo "== hung-demo"
  export MC_SETTINGS_DIR="$scratch/app-demo_link-settings"
  rm -rf "$MC_SETTINGS_DIR"
  local log="$scratch/app-demo_link-hung.log"
  # Runs on until killed below: it is stopped while the starts wait on it.
  XDG_RUNTIME_DIR="$runtimes/demo" "$app" --demo --headless --run-seconds 600 >"$log" 2>&1 &
  local demo=$!
  wait_for_socket "$demo" "$log" >/dev/null
  kill -STOP "$demo"
  local starts=() started i start
  started=$(date +%s%N)
  for i in 1 2 3; do
    timeout "$run_wait" env -u DISPLAY XDG_RUNTIME_DIR="$runtimes/demo" "$app" merchant-companion://merchant/center/deals \
      >"$scratch/app-demo_link-hung-$i.out" 2>&1 &
    starts+=($!)
    # The next one comes while this one waits on the demo: once it has a connection open (or
    # has ended, or a few seconds went by without one: the next then piles up all the same).
    for _ in $(seq 1 30); do
      # The application runs under timeout(1).
      start=$(pgrep -P "${starts[-1]}" | head -1)
      [ -n "$start" ] && find "/proc/$start/fd" -lname 'socket:*' 2>/dev/null | grep -q . && break
      kill -0 "${starts[-1]}" 2>/dev/null || break
      sleep 0.1
    done
  done
  local statuses=() status
  for i in 0 1 2; do
    wait "${starts[$i]}"
    statuses+=($?)
  done
  local took=$(( ($(date +%s%N) - started) / 1000000 ))
  kill -CONT "$demo"
  kill "$demo" 2>/dev/null
  wait "$demo"
  local failed_here=0 out
  for i in 1 2 3; do
    out=$(cat "$scratch/app-demo_link-hung-$i.out")
    status=${statuses[$((i - 1))]}
    echo "start $i ended with status $status:"
    echo "$out"
    if [ "$status" != 1 ] || ! grep -q "the link was not opened: the demo runs with the settings folder $MC_SETTINGS_DIR/demo but did not take the link: the running instance did not answer in time" <<<"$out"; then
      echo "FAILED (hung-demo): start $i did not end with status 1 and the demo's reason"
      failed_here=1
    fi
    if grep -q "another instance runs with the settings folder\|opens here\|window open\|started headless" <<<"$out"; then
      echo "FAILED (hung-demo): start $i named another instance or opened one of its own"
      failed_here=1
    fi
  done
  echo "the three starts ended after $took ms"
  [ "$failed_here" = 0 ] && echo "each start ended and said why"
  return $failed_here
}

failed=0
run_hung_case || failed=1
run_case same-session demo "$runtimes/demo" || failed=1
run_case no-runtime-folder demo unset || failed=1
run_case another-runtime-folder demo "$runtimes/other" || failed=1
run_case settings-dir-no-runtime-folder settings-dir unset || failed=1
run_case settings-dir-another-runtime-folder settings-dir "$runtimes/other" || failed=1
exit $failed
