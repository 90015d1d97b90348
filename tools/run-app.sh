#!/usr/bin/env bash
# Installs what is needed, builds the application and the marketplace stand-in, and runs the
# application against the stand-in with its demo data.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset default -DMC_BUILD_TESTS=OFF -DMC_BUILD_BENCH=OFF >/dev/null
cmake --build --preset default -j "$(nproc)" --target merchant-app
exec build/default/app/merchant-app --demo "$@"
