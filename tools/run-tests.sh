#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the whole test suite; at the end (also when
# a step fails) prints how long each step took, in wall-clock and CPU seconds (the CPU seconds
# judge a run on a busy machine).
set -euo pipefail
cd "$(dirname "$0")/.."

times_file=$(mktemp)
summary=()
# Seconds of CPU used by the finished child processes of this shell so far.
# (In this shell, not a command substitution's: `times` counts the children of its own shell.)
children_cpu() {
  times >"$times_file"
  cpu_seconds=$(sed -n 2p "$times_file" | awk '{ t = 0; for (i = 1; i <= 2; i++) { split($i, p, "m"); t += p[1] * 60 + p[2] } printf "%.0f", t }')
}
report() {
  local status=$?
  if [ ${#summary[@]} -gt 0 ]; then
    echo "run-tests: time per step (wall, CPU): ${summary[*]}"
  fi
  rm -f "$times_file"
  return $status
}
trap report EXIT
# step NAME COMMAND...: runs the command and notes its wall-clock and CPU seconds.
step() {
  local name=$1
  shift
  local start cpu status=0
  start=$(date +%s)
  children_cpu
  cpu=$cpu_seconds
  "$@" || status=$?
  children_cpu
  summary+=("$name $(($(date +%s) - start)) s, $((cpu_seconds - cpu)) s CPU;")
  return $status
}

step install bash tools/install-deps.sh
# The build folder may come from an earlier configure with the tests switched off.
step configure cmake --preset default -DMC_BUILD_TESTS=ON -DMC_BUILD_BENCH=ON >/dev/null
# Before the build, which compiles the test files in batches: a file that compiles only beside
# another of its batch fails here within minutes. Parsed by clang, with every other unit of the
# build: the build is gcc's, so this is where a change that only clang rejects (clang builds the
# fuzz targets) fails, and clang parses in less time than gcc.
step compile-alone bash tools/compile-alone.sh -j "$(nproc)" --units --compiler clang++
step build cmake --build --preset default -j "$(nproc)"
# A failing test prints its output, so that a CI log shows which case failed and why.
step tests ctest --preset default -j "$(nproc)" --no-tests=error --output-on-failure "$@"
