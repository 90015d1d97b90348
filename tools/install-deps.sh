#!/usr/bin/env bash
# Installs the Debian packages (Debian 12) the build, the tests and the demo run need, with
# apt-get (through sudo when not root); prints what it installs and, every half minute while it
# does, how far it got; nothing when all are there.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache lld
  clang  # the test command's compile-alone check parses with it; the libFuzzer targets build with it
  libicu-dev libcurl4-openssl-dev nlohmann-json3-dev libpugixml-dev libzxing-dev libv4l-dev
  libcpp-httplib-dev libssl-dev libcairo2-dev libpango1.0-dev fonts-open-sans fonts-dejavu-core
  librsvg2-dev libgdk-pixbuf-2.0-dev libjpeg-dev libsdl2-dev xvfb xdotool libgtest-dev libgmock-dev libbenchmark-dev ca-certificates python3
  pngquant  # shrinks the README's screenshots (tools/screenshots.sh)
  # The desktop hand-overs: xdg-open and xdg-email (links, the FAQ, the support form),
  # xdg-mime and update-desktop-database (the desktop entry), libnotify (notifications).
  xdg-utils desktop-file-utils libnotify4
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
# apt's machine-readable progress ("dlstatus:1:12.5:Retrieving file 1 of 9", "pmstatus:PACKAGE:40:
# Unpacking PACKAGE"), said at most every half minute; the rest of what apt and dpkg print on
# standard output is not shown (their errors are).
progress() {
  local line doing percent what said=$SECONDS
  while IFS= read -r line; do
    # dpkg's own output may come before it on the line.
    case $line in
      *dlstatus:*) doing=downloading line=${line##*dlstatus:} ;;
      *pmstatus:*) doing=installing line=${line##*pmstatus:} ;;
      *) continue ;;
    esac
    IFS=: read -r _ percent what <<<"$line"
    if [ $((SECONDS - said)) -ge 30 ]; then
      echo "install-deps: $doing, ${percent%%.*}% ($what)"
      said=$SECONDS
    fi
  done
}
echo "Installing: ${missing[*]}"
echo "install-deps: reading the package lists"
$SUDO apt-get update -qq
echo "install-deps: downloading and installing ${#missing[@]} packages and what they need"
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends -o APT::Status-Fd=1 "${missing[@]}" |
  progress
echo "install-deps: installed"
