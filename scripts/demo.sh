#!/usr/bin/env bash
# Builds the Linux bridge and runs the demo console against the simulated
# controller libraries, on the 32-bit JVM (default) or on the 64-bit one:
#
#   bash scripts/demo.sh [--jvm 32|64] [demo options: --scenario FILE, --seconds N, --events N, --help]
#
# --jvm 32   the linux-x86 build: the 32-bit bridge, the libraries in the JVM.
# --jvm 64   the linux-x64 build's bridge for 64-bit JVMs with the 32-bit host
#            and the simulated libraries of the linux-x86 build, which is built
#            first; the libraries run in the host (isolation process).
# The demo runs in a fresh temporary folder, because the bridge writes its
# trace file into the current folder.
#
# Environment: QUORVANE_SIM_SCENARIO (used when --scenario is not given; default
# sim/scenarios/rebuild.scn when it exists), QV_DEMO_BUILD_DIR (the 32-bit
# build folder, default build/linux-x86), QV_DEMO_BUILD_DIR_64 (the 64-bit
# one, default build/linux-x64).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build_32=${QV_DEMO_BUILD_DIR:-$repo/build/linux-x86}
build_64=${QV_DEMO_BUILD_DIR_64:-$repo/build/linux-x64}

say() { echo "[demo.sh] $*" >&2; }

# --jvm is this script's; the rest goes to the demo. The simulator reads the
# scenario from the environment, so --scenario is turned into
# QUORVANE_SIM_SCENARIO here; the path is made absolute before the demo
# changes folder. The demo still gets the option, to print and check it.
jvm=32
scenario=${QUORVANE_SIM_SCENARIO:-}
args=()
while [ $# -gt 0 ]; do
  case $1 in
    --jvm)
      [ $# -ge 2 ] && { [ "$2" = 32 ] || [ "$2" = 64 ]; } || { say "--jvm takes 32 or 64"; exit 2; }
      jvm=$2
      shift 2
      ;;
    --scenario)
      if [ $# -ge 2 ]; then
        [ -f "$2" ] || { say "no scenario file $2"; exit 2; }
        scenario=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
        args+=(--scenario "$scenario")
        shift 2
      else
        args+=("$1")
        shift
      fi
      ;;
    *)
      args+=("$1")
      shift
      ;;
  esac
done
if [ -z "$scenario" ] && [ -f "$repo/sim/scenarios/rebuild.scn" ]; then
  scenario=$repo/sim/scenarios/rebuild.scn
fi

bash "$repo/scripts/setup.sh" >&2

# Builds only what the demo runs, so that a test that does not build does not
# keep the demo from running.
build() {  # preset, build folder, targets...
  local preset=$1 folder=$2
  shift 2
  local options=()
  [ "$preset" != linux-x64 ] || options=(-DQV_X86_BUILD_DIR="$build_32")
  say "building $* in $folder (log: $work/build.log)"
  if ! { (cd "$repo" && cmake --preset "$preset" -B "$folder" "${options[@]}") &&
         cmake --build "$folder" -j "$(nproc 2>/dev/null || echo 2)" --target "$@"; } >>"$work/build.log" 2>&1; then
    tail -n 40 "$work/build.log" >&2
    say "build failed; see $work/build.log"
    exit 1
  fi
}

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-demo.XXXXXX")
# The bridge, its host, both simulated controller libraries and the jar.
build linux-x86 "$build_32" quorvanejni quorvanejni-host quorvaneir_sim quorvaneir2_sim quorvane_demo
jvm_options=()
if [ "$jvm" = 64 ]; then
  build linux-x64 "$build_64" quorvanejni quorvane_demo
  build_dir=$build_64
  java=/usr/lib/jvm/java-17-openjdk-amd64/bin/java
else
  build_dir=$build_32
  java=/usr/lib/jvm/java-17-openjdk-i386/bin/java
fi

# The jar names carry the project's version, which the configured build records.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
say "running the demo on the $jvm-bit JVM ($java) in $work"
say "scenario: ${scenario:-none, simulator defaults}"
status=0
(
  cd "$work"
  if [ -n "$scenario" ]; then export QUORVANE_SIM_SCENARIO=$scenario; else unset QUORVANE_SIM_SCENARIO; fi
  export QUORVANE_SIM_LOG=$work/sim.log
  # The simulated libraries are 32-bit code: the 32-bit build's, found by the
  # bridge or, on the 64-bit JVM, by its host, which inherits this path.
  export LD_LIBRARY_PATH=$build_32/sim${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
  exec "$java" -Xcheck:jni "${jvm_options[@]}" -Djava.library.path="$build_dir/bridge" \
    -jar "$build_dir/java/quorvane-demo-$version.jar" ${args[@]+"${args[@]}"}
) || status=$?

say "bridge trace: $work/quorvanejnidebug.txt"
[ -f "$work/sim.log" ] && say "simulator log: $work/sim.log"
say "demo exit status $status"
exit "$status"
