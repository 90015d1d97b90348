#!/usr/bin/env bash
# Installs the Debian packages (Debian 12) the build, the tests and the demo run need, with
# apt-get (through sudo when not root); prints what it installs, nothing when all are there.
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
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
