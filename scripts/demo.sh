#!/usr/bin/env bash
# Builds the Linux x86 target and runs the demo console on the 32-bit JVM against
# the simulated controller libraries. Arguments go to the demo (--scenario FILE,
# --seconds N, --events N, --help). The demo runs in a fresh temporary folder,
# because the bridge writes its trace file into the current folder.
#
# Environment: QUORVANE_SIM_SCENARIO (used when --scenario is not given; default
# sim/scenarios/rebuild.scn when it exists), QV_DEMO_BUILD_DIR (build folder,
# default build/linux-x86).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${QV_DEMO_BUILD_DIR:-$repo/build/linux-x86}
java=/usr/lib/jvm/java-17-openjdk-i386/bin/java

say() { echo "[demo.sh] $*" >&2; }

# The simulator reads the scenario from the environment, so --scenario is turned
# into QUORVANE_SIM_SCENARIO here; the path is made absolute before the demo
# changes folder. The demo still gets the option, to print and check it.
scenario=${QUORVANE_SIM_SCENARIO:-}
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  if [ "${args[i]}" = --scenario ] && [ $((i + 1)) -lt ${#args[@]} ]; then
    file=${args[i + 1]}
    [ -f "$file" ] || { say "no scenario file $file"; exit 2; }
    scenario=$(cd "$(dirname "$file")" && pwd)/$(basename "$file")
    args[i + 1]=$scenario
  fi
done
if [ -z "$scenario" ] && [ -f "$repo/sim/scenarios/rebuild.scn" ]; then
  scenario=$repo/sim/scenarios/rebuild.scn
fi

bash "$repo/scripts/setup.sh" >&2

# Only what the demo runs: the bridge, both simulated controller libraries and the
# jar, so that a test that does not build does not keep the demo from running.
targets=(quorvanejni quorvaneir_sim quorvaneir2_sim quorvane_demo)

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-demo.XXXXXX")
say "building ${targets[*]} in $build_dir (log: $work/build.log)"
if ! { (cd "$repo" && cmake --preset linux-x86 -B "$build_dir") &&
       cmake --build "$build_dir" -j "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}"; } \
    >"$work/build.log" 2>&1; then
  tail -n 40 "$work/build.log" >&2
  say "build failed; see $work/build.log"
  exit 1
fi

# The jar names carry the project's version, which the configured build records.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
say "running the demo in $work"
say "scenario: ${scenario:-none, simulator defaults}"
status=0
(
  cd "$work"
  if [ -n "$scenario" ]; then export QUORVANE_SIM_SCENARIO=$scenario; else unset QUORVANE_SIM_SCENARIO; fi
  export QUORVANE_SIM_LOG=$work/sim.log
  export LD_LIBRARY_PATH=$build_dir/sim${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
  exec "$java" -Xcheck:jni -Djava.library.path="$build_dir/bridge" \
    -jar "$build_dir/java/quorvane-demo-$version.jar" ${args[@]+"${args[@]}"}
) || status=$?

say "bridge trace: $work/quorvanejnidebug.txt"
[ -f "$work/sim.log" ] && say "simulator log: $work/sim.log"
say "demo exit status $status"
exit "$status"
