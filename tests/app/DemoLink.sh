#!/usr/bin/env bash
# A second `merchant-app LINK` during a demo run (as tools/run-app.sh starts it) reaches the demo's
# window and says so: the demo opens the campaigns the link names.
#   DemoLink.sh APP SCRATCH
set -uo pipefail
app=$1
scratch=$2
export MC_SETTINGS_DIR="$scratch/app-demo_link-settings"
rm -rf "$MC_SETTINGS_DIR"
log="$scratch/app-demo_link.log"
"$app" --demo --headless --step see:Campaigns --run-seconds 0.2 >"$log" 2>&1 &
demo=$!
trap 'kill $demo 2>/dev/null' EXIT
# Until the demo listens for links and says where (or it ended early). The socket is named after
# the settings folder, away from it: the folder's path may be longer than a socket's can be.
socket=
for _ in $(seq 1 300); do
  socket=$(sed -n 's/^INFO Link hand-off: links are taken at //p' "$log" | head -1)
  [ -n "$socket" ] && [ -S "$socket" ] && break
  kill -0 "$demo" 2>/dev/null || break
  sleep 0.1
done
echo "settings folder ${#MC_SETTINGS_DIR} characters long; the demo's socket is $socket"
# Without the demo to hand it to, this would start an instance of its own that runs on.
out=$(timeout 20 "$app" merchant-companion://merchant/center/deals 2>&1)
status=$?
echo "$out"
if [ "$status" != 0 ] || ! grep -q "the link went to the running demo" <<<"$out"; then
  echo "FAILED: the link did not go to the demo (exit status $status)"
  exit 1
fi
wait "$demo"
status=$?
trap - EXIT
if [ "$status" != 0 ] || ! grep -q "merchant-app: finished" "$log"; then
  echo "FAILED: the demo did not show the link's campaigns (exit status $status):"
  cat "$log"
  exit 1
fi
# The demo empties its folder when it ends.
leftover=$(find "$MC_SETTINGS_DIR/demo" -mindepth 1 ! -name merchant-app.lock | head -3)
if [ -n "$leftover" ]; then
  echo "FAILED: the demo left $leftover behind"
  exit 1
fi
if [ -z "$socket" ] || [ -e "$socket" ]; then
  echo "FAILED: the demo's socket ('$socket') was not said or is still there"
  exit 1
fi
echo "the link reached the demo"
