# Sourced by the window benchmarks: the tools they need and the executables of a build.
#   mc_need NAME TOOL...   stops with status 2 when a tool is missing
#   mc_executables NAME    sets app and server from $build, stops when either is not built
mc_need() {
  local name=$1 tool
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$name: $tool is missing" >&2; exit 2; }
  done
}
mc_executables() {
  app=$build/app/merchant-app
  server=$build/sandbox/sandbox-server
  [[ -x $app && -x $server ]] || { echo "$1: build merchant-app and sandbox-server first" >&2; exit 2; }
}
