#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the whole test suite; at the end (also when
# a step fails) prints how long each step took, in wall-clock and CPU seconds (the CPU seconds
# judge a run on a busy machine). Each step says when it starts, and a step that runs on says at
# least every half minute how far it got: on two CPUs the whole takes half an hour or more.
set -euo pipefail
cd "$(dirname "$0")/.."

times_file=$(mktemp)
summary=()
# Seconds of CPU used by the finished child processes of this shell so far.
# (In this shell, not a command substitution's: `times` counts the children of its own shell.)
# Written and read in the C locale: another one may write and read the seconds with a decimal comma.
children_cpu() {
  LC_ALL=C times >"$times_file"
  cpu_seconds=$(sed -n 2p "$times_file" | LC_ALL=C awk '{ t = 0; for (i = 1; i <= 2; i++) { split($i, p, "m"); t += p[1] * 60 + p[2] } printf "%.0f", t }')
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
# relay NAME: passes a step's output on as it comes. Ninja's line per step of the build (it writes
# one per file when its output is not a terminal) is passed at most every half minute, the last
# one that came; and when nothing came for half a minute, a line says that the step still runs
# and the last count of done of all it printed (ninja's, CTest's).
relay() {
  local name=$1 line= part= shown=$SECONDS started=$SECONDS counted= held= left status
  while true; do
    left=$((30 - (SECONDS - shown)))
    [ "$left" -ge 1 ] || left=1
    status=0
    IFS= read -r -t "$left" part || status=$?
    line+=$part
    if [ "$status" -gt 128 ]; then
      # Nothing whole came in time (what came of a line waits for its end).
      if [ $((SECONDS - shown)) -ge 30 ]; then
        if [ -n "$held" ]; then
          echo "$held"
        else
          echo "run-tests: $name still runs after $((SECONDS - started)) s${counted:+; $counted done}"
        fi
        held=
        shown=$SECONDS
      fi
      continue
    fi
    [ "$status" -eq 0 ] || [ -n "$line" ] || break
    if [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\  ]]; then
      counted="${BASH_REMATCH[1]} of ${BASH_REMATCH[2]}"
      held=$line
      if [ $((SECONDS - shown)) -ge 30 ] || [ "${BASH_REMATCH[1]}" = "${BASH_REMATCH[2]}" ]; then
        echo "$line"
        held=
        shown=$SECONDS
      fi
    else
      [[ $line =~ ^\ *([0-9]+)/([0-9]+)\ Test\  ]] && counted="${BASH_REMATCH[1]} of ${BASH_REMATCH[2]}"
      echo "$line"
      shown=$SECONDS
    fi
    line=
    [ "$status" -eq 0 ] || break
  done
}
# step NAME COMMAND...: says that the step starts, runs the command (its output through relay)
# and notes its wall-clock and CPU seconds.
step() {
  local name=$1
  shift
  local start cpu status=0
  start=$(date +%s)
  echo "run-tests: $name starts ($(date +%H:%M:%S))"
  children_cpu
  cpu=$cpu_seconds
  "$@" | relay "$name" || status=$?
  children_cpu
  summary+=("$name $(($(date +%s) - start)) s, $((cpu_seconds - cpu)) s CPU;")
  return $status
}
# The build folder may come from an earlier configure with the tests switched off. What configure
# says is not shown (its errors are).
configure() {
  cmake --preset default -DMC_BUILD_TESTS=ON -DMC_BUILD_BENCH=ON >/dev/null
}

step install bash tools/install-deps.sh
step configure configure
# Before the build, which compiles the test files in batches: a file that compiles only beside
# another of its batch fails here within minutes. Parsed by clang, with every other unit of the
# build: the build is gcc's, so this is where a change that only clang rejects (clang builds the
# fuzz targets) fails, and clang parses in less time than gcc.
step compile-alone bash tools/compile-alone.sh -j "$(nproc)" --units --compiler clang++
step build cmake --build --preset default -j "$(nproc)"
# A failing test prints its output, so that a CI log shows which case failed and why.
step tests ctest --preset default -j "$(nproc)" --no-tests=error --output-on-failure "$@"
