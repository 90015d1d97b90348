#!/usr/bin/env bash
# Renders the main screens on the phone and the tablet into docs/screenshots/, reaching each one
# the way a person would (taps, typing, links) in the application running headless against the
# marketplace stand-in's demo data. Each screen's steps end by seeing the text that names it (its
# title, or what only that screen shows), so a run that ends elsewhere fails; and no two pictures
# may be the same (two runs that end on the same screen show it twice and another one nowhere).
# The demo runs at a fixed date (--date, the application's clock and the stand-in's demo data) in
# UTC and in the neutral language (US English amounts and dates), so that the pictures come out
# the same on any day, in any time zone and language.
# --check renders into a scratch folder, reports whether every screen was reached and is its own,
# and compares each picture with the tracked one in docs/screenshots/ (the test suite runs it
# that way): a picture that differs is named, and the run fails; it is kept, with its run's
# output, in the folder --keep names (else a new one under the temporary folder), which is said.
#
#   tools/screenshots.sh [--check] [--keep DIR] [--app PATH] [--out DIR] [--only NAME] [--date DATE]
set -euo pipefail
cd "$(dirname "$0")/.."
# The language the application takes from the environment (its steps tap amounts such as "$1,842.50").
unset LANGUAGE LC_MESSAGES LC_TIME LC_NUMERIC LC_MONETARY
export LC_ALL=C.UTF-8 LANG=C.UTF-8

app=build/default/app/merchant-app
out=docs/screenshots
tracked=docs/screenshots
# The demo's day: its bookings, vouchers, reviews and reports are dated from it.
date=2026-12-10T10:00:00Z
check=0
keep=""
only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --check) check=1 ;;
    --keep) keep="$2"; shift ;;
    --app) app="$2"; shift ;;
    --out) out="$2"; shift ;;
    --only) only="$2"; shift ;;
    --date) date="$2"; shift ;;
    *) echo "usage: $0 [--check] [--keep DIR] [--app PATH] [--out DIR] [--only NAME] [--date DATE]" >&2; exit 2 ;;
  esac
  shift
done
if [ ! -x "$app" ]; then
  echo "screenshots: build the application first (cmake --build --preset default --target merchant-app)" >&2
  exit 2
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ "$check" = 1 ]; then out="$scratch/shots"; fi
mkdir -p "$out"

# One screen a line: file name, idiom, then the steps (see merchant-app --help, --step), separated
# by " ; ". A step that starts with "link:" opens that link instead; "--signed-out" starts at the
# login screen; "--window" runs in a window (on an Xvfb of its own without a display); "--at-once" takes
# the picture right after the last step (something that goes away by itself). Every other run starts at the dashboard after the demo login, with the update
# alert of the status check and a marketplace message on top.
screens() {
  cat <<'LIST'
dashboard         tablet  maybe:Not now ; alert:Dismiss ; see:Dashboard
dashboard         phone   maybe:Not now ; alert:Dismiss ; see:Merchant Center
redeem            tablet  maybe:Not now ; alert:Dismiss ; tap:floating_action_button ; tap:Redeem ; maybe:Dismiss ; tap:By code ; see:Voucher code
redeem            phone   maybe:Not now ; alert:Dismiss ; tap:dashboard_redeem ; maybe:Dismiss ; see:Enter code
redeem-validated  tablet  maybe:Not now ; alert:Dismiss ; tap:floating_action_button ; tap:Redeem ; maybe:Dismiss ; tap:By code ; type:BDB-1001-REDM ; return ; wait:2 ; see:Mark as redeemed
redeem-validated  phone   maybe:Not now ; alert:Dismiss ; tap:dashboard_redeem ; maybe:Dismiss ; type:BDB-1001-REDM ; tap:Verify ; wait:2 ; see:Valid voucher
redeem-name       phone   maybe:Not now ; alert:Dismiss ; tap:dashboard_redeem ; maybe:Dismiss ; type:lopez ; wait:2 ; see:Maria Lopez
redeem-name       tablet  maybe:Not now ; alert:Dismiss ; tap:floating_action_button ; tap:Redeem ; maybe:Dismiss ; tap:By name ; type:lopez ; return ; wait:2 ; see:Maria Lopez
campaigns         tablet  maybe:Not now ; alert:Dismiss ; tap:ic_gburger ; tap:menu_ic_nav_promotions_active ; see:Campaigns
campaigns         phone   maybe:Not now ; alert:Dismiss ; link:merchant-companion://merchant/center/deals ; see:Campaigns
deal              tablet  maybe:Not now ; alert:Dismiss ; tap:ic_gburger ; tap:menu_ic_nav_promotions_active ; tap:Pastry Box for Two at Blue Door Bakery ; see:Campaign
deal              phone   maybe:Not now ; alert:Dismiss ; link:merchant-companion://merchant/center/deals/a1f4c2d0-5b7e-4c11-9d3a-000000000101 ; see:Campaign
vouchers          tablet  maybe:Not now ; alert:Dismiss ; tap:ic_gburger ; tap:menu_ic_nav_promotions_active ; tap:Search all vouchers ; see:Vouchers
vouchers          phone   maybe:Not now ; alert:Dismiss ; tap:Units sold ; tap:Search all vouchers ; see:Vouchers
voucher           tablet  maybe:Not now ; alert:Dismiss ; tap:ic_gburger ; tap:menu_ic_nav_promotions_active ; tap:Search all vouchers ; scroll:#BDB-2002-USED ; tap:#BDB-2002-USED ; see:Voucher
voucher           phone   maybe:Not now ; alert:Dismiss ; tap:Units sold ; tap:Search all vouchers ; scroll:#BDB-2002-USED ; tap:#BDB-2002-USED ; see:Voucher
impact-report     tablet  maybe:Not now ; alert:Dismiss ; tap:ic_gburger ; tap:menu_ic_performance ; see:Impact report
cap-increase      tablet  maybe:Not now ; alert:Dismiss ; tap:ic_gburger ; tap:menu_ic_nav_promotions_active ; tap:Sourdough Baking Class ; tap:Sales cap ; see:Raise the sales cap
cap-increase      phone   maybe:Not now ; alert:Dismiss ; link:merchant-companion://merchant/center/deals/a1f4c2d0-5b7e-4c11-9d3a-000000000102 ; tap:Sales cap ; see:Raise the sales cap
bookings          tablet  maybe:Not now ; alert:Dismiss ; tap:floating_action_button ; tap:Bookings ; tap:Calendar ; see:calendar_grid
bookings-pending  tablet  maybe:Not now ; alert:Dismiss ; tap:floating_action_button ; tap:Bookings ; tap:Pending ; see:booking_pending_list
bookings-pending  phone   maybe:Not now ; alert:Dismiss ; tap:Reservations waiting for you ; see:bookings_inbox_cards
bookings          phone   maybe:Not now ; alert:Dismiss ; tap:Reservations waiting for you ; tap:Calendar ; see:bookings_day_pages
payments          tablet  maybe:Not now ; alert:Dismiss ; tap:ic_gburger ; tap:menu_ic_nav_payments_active ; see:Payments
payments          phone   maybe:Not now ; alert:Dismiss ; link:merchant-companion://merchant/center/payments ; see:Payments
statement         tablet  maybe:Not now ; alert:Dismiss ; tap:ic_gburger ; tap:menu_ic_nav_payments_active ; tap:$1,842.50 ; see:Deal subtotal
statement         phone   maybe:Not now ; alert:Dismiss ; link:merchant-companion://merchant/center/payments ; tap:$1,842.50 ; see:Deal subtotal
reviews           tablet  maybe:Not now ; alert:Dismiss ; tap:ic_gburger ; tap:menu_ic_nav_customers_active ; see:Reviews
reviews           phone   maybe:Not now ; alert:Dismiss ; link:merchant-companion://merchant/center/customers ; see:Reviews
unpause           tablet  --signed-out ; tap:login_country ; scroll:United States ; tap:United States ; tap:login_email ; type:manager@harbour.example ; tap:login_password ; type:harbour-demo ; tap:login_button ; alert:Dismiss ; tap:Harbour Coffee ; tap:Skip ; tap:Your deal is paused. ; wait:1 ; see:Sell your paused deal again
unpause           phone   --signed-out ; tap:login_country ; scroll:United States ; tap:United States ; tap:login_email ; type:manager@harbour.example ; tap:login_password ; type:harbour-demo ; tap:login_button ; alert:Dismiss ; tap:Harbour Coffee ; tap:Your deal is paused. ; wait:1 ; see:Sell your paused deal again
notification      tablet  --window ; maybe:Not now ; alert:Dismiss ; see:You have a new booking request ; --at-once
notification      phone   --window ; maybe:Not now ; alert:Dismiss ; see:You have a new booking request ; --at-once
settings          tablet  maybe:Not now ; alert:Dismiss ; tap:profile_placeholder ; tap:Settings ; see:Settings
settings          phone   maybe:Not now ; alert:Dismiss ; tap:Settings ; see:Settings
help              tablet  maybe:Not now ; alert:Dismiss ; tap:ic_help_image ; see:Contact support
help              phone   maybe:Not now ; alert:Dismiss ; tap:Help ; see:Contact support
LIST
}

render() {
  local name=$1 idiom=$2 steps=$3
  # The last step (before --at-once) sees the text that names the screen.
  local last
  last=$(echo "$steps" | sed 's/ *; *--at-once *$//' | awk -F';' '{print $NF}' | sed 's/^ *//; s/ *$//')
  if [[ "$last" != see:* ]]; then
    echo "NOT REACHED $idiom-$name: its steps do not end by seeing the text that names the screen" >&2
    return 1
  fi
  local scale=0.75 args=() link="" window=0 settle=1.5
  [ "$idiom" = tablet ] && scale=0.5
  IFS=';' read -ra parts <<<"$steps"
  for part in "${parts[@]}"; do
    part=$(echo "$part" | sed 's/^ *//; s/ *$//')
    [ -z "$part" ] && continue
    if [[ "$part" == link:* ]]; then link="${part#link:}"
    elif [[ "$part" == --signed-out ]]; then args+=(--signed-out)
    elif [[ "$part" == --window ]]; then window=1
    elif [[ "$part" == --at-once ]]; then settle=0.1
    else args+=(--step "$part"); fi
  done
  local settings="$scratch/settings-$name-$idiom"
  local file="$out/$idiom-$name.png"
  local log="$scratch/$idiom-$name.log"
  # In a window the demo's customer sends a booking request a few seconds after the start.
  local runner=() mode=(--headless)
  if [ "$window" = 1 ]; then
    mode=()
    # In a sanitizer build: the X and GL libraries keep allocations until the process ends,
    # which the leak check would report as the run's failure.
    runner=(env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0")
    if [ -z "${DISPLAY:-}" ]; then
      if ! command -v Xvfb >/dev/null; then
        echo "skipped $idiom-$name: it needs a window (a display or Xvfb)" >&2
        return 0
      fi
      # An Xvfb of its own, taken once it answers on its display (another server may hold the
      # number Xvfb reports, and the picture would be drawn there).
      runner+=(python3 "$tools/xvfb-run.py" --)
    fi
  fi
  local status=0
  "${runner[@]}" env TZ=UTC "$app" --demo --date "$date" "${mode[@]}" --idiom "$idiom" --settings-dir "$settings" --run-seconds "$settle" \
      --screenshot "$file" --screenshot-scale "$scale" "${args[@]}" ${link:+"$link"} >"$log" 2>&1 || status=$?
  if [ "$status" = 0 ]; then
    echo "reached $idiom-$name"
  else
    # The steps' own lines, then whatever else ended the run (a sanitizer's report, a crash).
    echo "NOT REACHED $idiom-$name (exit status $status):" >&2
    grep -E "merchant-app:" "$log" >&2 || true
    grep -vE "merchant-app|^(INFO|step:|demo:)" "$log" | tail -8 >&2 || true
    return 1
  fi
}
export -f render
tools=$(pwd)/tools
export app out scratch date tools

failed=0
while read -r name idiom steps; do
  [ -z "$name" ] && continue
  [ -n "$only" ] && [ "$name" != "$only" ] && continue
  echo "$name|$idiom|$steps"
done < <(screens) | xargs -d '\n' -P "$(nproc)" -n1 bash -c 'IFS="|" read -r n i s <<<"$1"; render "$n" "$i" "$s"' _ || failed=1

if [ "$failed" != 0 ]; then
  echo "screenshots: some screens were not reached" >&2
  exit 1
fi
# Two pictures that are the same show one screen twice (and another one nowhere).
duplicates=$(cd "$out" && md5sum -- *.png | sort | awk '{ if ($1 == prev) { print prevfile " = " $2; dup = 1 } prev = $1; prevfile = $2 }')
if [ -n "$duplicates" ]; then
  echo "screenshots: these pictures are the same:" >&2
  echo "$duplicates" >&2
  exit 1
fi
# The tracked pictures are made smaller with pngquant (the same input gives the same output):
# the check makes its own the same way before it compares.
if command -v pngquant >/dev/null; then
  # Only this run's pictures: an optimised one made smaller again changes.
  # It leaves a picture as it is when the result would be larger (98) or worse than asked (99),
  # as it did the tracked one; any other failure leaves a picture that is not the tracked one's
  # kind, and is said as such, not as a picture that differs.
  for f in "$out"/*${only:+-$only}.png; do
    status=0
    pngquant --force --skip-if-larger --quality 50-80 --speed 1 --strip --output "$f" "$f" || status=$?
    if [ "$status" != 0 ] && [ "$status" != 98 ] && [ "$status" != 99 ]; then
      echo "screenshots: pngquant failed on $(basename "$f") (exit status $status)" >&2
      exit 1
    fi
  done
elif [ "$check" = 0 ]; then
  echo "screenshots: pngquant is not installed; the pictures are not optimised" >&2
else
  echo "screenshots: pngquant is not installed (tools/install-deps.sh): the pictures were not compared" >&2
  exit 0
fi
if [ "$check" = 1 ]; then
  differ=()
  for f in "$out"/*.png; do
    cmp -s "$f" "$tracked/$(basename "$f")" || differ+=("$(basename "$f")")
  done
  if [ ${#differ[@]} -gt 0 ]; then
    echo "screenshots: these pictures differ from the tracked ones in $tracked (run bash tools/screenshots.sh to make them again): ${differ[*]}" >&2
    # The scratch folder goes with the run: what differs stays where it can be looked at.
    # (Those an earlier run kept there go: what is there is this run's.)
    if [ -n "$keep" ]; then
      mkdir -p "$keep"
      rm -f "$keep"/*.png "$keep"/*.log
    else
      keep=$(mktemp -d "${TMPDIR:-/tmp}/screenshots-that-differ.XXXXXX")
    fi
    for f in "${differ[@]}"; do
      cp "$out/$f" "$keep/$f"
      cp "$scratch/${f%.png}.log" "$keep/${f%.png}.log" 2>/dev/null || true
    done
    echo "screenshots: the pictures that differ and their runs' output are kept in $keep" >&2
    exit 1
  fi
  echo "screenshots: every picture is the tracked one"
  exit 0
fi
du -ch "$out"/*.png | tail -1
exit 0
