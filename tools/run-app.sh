#!/usr/bin/env bash
# Installs what is needed, builds the application and the marketplace stand-in, and runs the
# application against the stand-in with its demo data, in its window when a display is available.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
# Shares build/default with the test command, so leave the test and benchmark options as they are.
cmake --preset default >/dev/null
# The stand-in server too: `cmake --install build/default` installs both.
cmake --build --preset default -j "$(nproc)" --target merchant-app sandbox-server
exec build/default/app/merchant-app --demo "$@"
