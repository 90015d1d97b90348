#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
# The build folder may come from an earlier configure with the tests switched off.
cmake --preset default -DMC_BUILD_TESTS=ON -DMC_BUILD_BENCH=ON >/dev/null
cmake --build --preset default -j "$(nproc)"
ctest --preset default -j "$(nproc)" --no-tests=error "$@"
