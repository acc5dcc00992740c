#!/usr/bin/env bash
# Benchmarks of the bridge against the floor of its mandated work, and one
# table of the results. Builds the Linux x86 benchmark targets, then runs, with
# the JVM's standard output in /dev/null:
#   - the C++ micro-benchmarks (Google Benchmark),
#   - the command round trip at 1, 2, 4 and 8 Java threads, trace file on the
#     normal disk and on tmpfs, with the libraries in the JVM and in
#     quorvanejni-host, and the channel floor (qv_channel_floor) beside it,
#   - the event round trip (isolated events after several gaps, one at a time
#     from fresh simulator threads, bursts, back to back),
#   - the event round trip with the libraries in the JVM and in
#     quorvanejni-host (isolated, back to back), timed by the bench's own
#     controller library, and the channel floor beside it,
#   - heap allocations (LD_PRELOAD counter) and system calls (strace -c -f),
# and writes bench/results/latest.md, commands.dat and commands.png. The two
# host suites also run their trials in the 64-bit JVM with the linux-x64
# bridge, in blocks beside their own, when that build is there.
#
# Options: --build-dir DIR (default build/linux-x86), --x64-build-dir DIR
# (default build/linux-x64, built from DIR's host; the 64-bit rows are left
# out when it is missing), --results DIR (default bench/results), --quick (a
# short pass that only shows everything works), --no-build (use what the
# build folders hold).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

build_dir=build/linux-x86
x64_dir=build/linux-x64
results_dir=bench/results
quick=0
build=1
while [ $# -gt 0 ]; do
  case $1 in
    --build-dir) build_dir=$2; shift 2 ;;
    --x64-build-dir) x64_dir=$2; shift 2 ;;
    --results) results_dir=$2; shift 2 ;;
    --quick) quick=1; shift ;;
    --no-build) build=0; shift ;;
    *) echo "bench: unknown option $1" >&2; exit 2 ;;
  esac
done
build_dir=$(cd "$(dirname "$build_dir")" 2>/dev/null && pwd)/$(basename "$build_dir")
x64_dir=$(cd "$(dirname "$x64_dir")" 2>/dev/null && pwd)/$(basename "$x64_dir")
mkdir -p "$results_dir"
results_dir=$(cd "$results_dir" && pwd)

if [ "$build" -eq 1 ]; then
  bash scripts/setup.sh
  cmake --preset linux-x86 -B "$build_dir" >/dev/null
  cmake --build "$build_dir" --target qv_bench qv_private_names -j "$(nproc 2>/dev/null || echo 2)"
  cmake --preset linux-x64 -B "$x64_dir" -DQV_X86_BUILD_DIR="$build_dir" >/dev/null
  cmake --build "$x64_dir" --target quorvanejni -j "$(nproc 2>/dev/null || echo 2)"
fi

java=/usr/lib/jvm/java-17-openjdk-i386/bin/java
bench_bin=$build_dir/bench
for needed in "$bench_bin/qv_bench.jar" "$bench_bin/libqvbenchfloor.so" "$bench_bin/libqvbenchalloc.so" \
              "$bench_bin/qv_channel_floor" "$bench_bin/timed-library/libquorvaneir.so" \
              "$build_dir/bridge/libquorvanejni.so" "$build_dir/bridge/quorvanejni-host" "$build_dir/sim/libquorvaneir.so" \
              "$java"; do
  [ -e "$needed" ] || { echo "bench: $needed is missing" >&2; exit 1; }
done

# Private scratch: one trace folder on the normal disk and one on tmpfs. As
# root, every program that claims named objects runs with a lock folder of its
# own (qv_private_names), so they never meet those of tests running at the
# same time; otherwise the user's own lock folder is used.
work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
disk_dir=$(mktemp -d /var/tmp/qv-bench-disk.XXXXXX)
tmpfs_dir=$(mktemp -d /dev/shm/qv-bench.XXXXXX)
strace_pid=
jvm_pid=
cleanup() {
  [ -n "$strace_pid" ] && kill "$strace_pid" 2>/dev/null
  [ -n "$jvm_pid" ] && kill "$jvm_pid" 2>/dev/null
  rm -rf "$work" "$disk_dir" "$tmpfs_dir"
}
trap cleanup EXIT
mkdir -m 700 "$work/cwd" "$work/handshake"
isolate=()
if [ "$(id -u)" -eq 0 ] && [ -x "$build_dir/tests/isolation/qv_private_names" ]; then
  isolate=("$build_dir/tests/isolation/qv_private_names")
else
  echo "bench: not root: using this user's own lock folder; run no bridge beside the benchmarks" >&2
fi
# The 64-bit rows: the 64-bit JVM with the linux-x64 bridge, whose host must
# be this build's (an older copy may speak another version of the channel).
java64=/usr/lib/jvm/java-17-openjdk-amd64/bin/java
jvm64_opts=()
command_modes=none,process
if [ ! -x "$java64" ] || [ ! -e "$x64_dir/bridge/libquorvanejni.so" ]; then
  echo "bench: no 64-bit JVM or no $x64_dir/bridge/libquorvanejni.so: the 64-bit rows are left out" >&2
elif ! cmp -s "$x64_dir/bridge/quorvanejni-host" "$build_dir/bridge/quorvanejni-host"; then
  echo "bench: $x64_dir holds another build's quorvanejni-host (rebuild it: cmake --build $x64_dir):" \
       "the 64-bit rows are left out" >&2
else
  jvm64_opts=(--jvm64 "$java64" --bridge64 "$x64_dir/bridge")
  command_modes=none,process,jvm64
fi
export LD_LIBRARY_PATH=$build_dir/sim
# The suites choose the isolation mode themselves, through the system property.
unset QUORVANE_SIM_SCENARIO QUORVANE_SIM_LOG QUORVANEJNI_ISOLATION

fs_type() { stat -f -c %T "$1"; }
[ "$(fs_type "$tmpfs_dir")" = tmpfs ] || echo "bench: warning: $tmpfs_dir is not on tmpfs" >&2
[ "$(fs_type "$disk_dir")" != tmpfs ] || echo "bench: warning: $disk_dir is on tmpfs, not on a disk" >&2

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
classpath=$build_dir/java/quorvane-plugins-$version.jar:$build_dir/java/quorvane-sim-$version.jar:$bench_bin/qv_bench.jar
jvm_flags=(-XX:-UsePerfData -Xms128m -Xmx256m "-Djava.library.path=$build_dir/bridge:$bench_bin" -cp "$classpath")
bench_main() { "${isolate[@]}" "$java" "${jvm_flags[@]}" bench.BenchMain "$@"; }

if [ "$quick" -eq 1 ]; then
  command_opts=(--rounds 2 --trial-ms 20)
  event_opts=(--rounds 3 --isolated-gaps-us 200,2000 --isolated-events 5 --sim-events 10 --bursts 1 --stream-events 100)
  host_event_opts=(--rounds 3 --isolated-gaps-us 200,2000 --isolated-events 5 --stream-events 100)
  alloc_opts=(--commands 2000 --events 200)
  syscall_opts=(--commands 300 --events 100)
  gbench_opts=(--benchmark_min_time=0.02 --benchmark_repetitions=1)
else
  command_opts=(--rounds 41 --trial-ms 25)
  event_opts=(--rounds 60 --isolated-gaps-us 200,2000,10000 --isolated-events 25 --sim-events 25 --bursts 3 --stream-events 200)
  host_event_opts=(--rounds 60 --isolated-gaps-us 200,2000,10000 --isolated-events 25 --stream-events 200)
  alloc_opts=(--commands 20000 --events 2000)
  syscall_opts=(--commands 3000 --events 1000)
  gbench_opts=(--benchmark_min_time=0.2 --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true)
fi

echo "== C++ micro-benchmarks (trace file on tmpfs)"
if [ -x "$bench_bin/qv_bench_native" ]; then
  # Two passes: the CSV output wants the same counters in every row, and only
  # the paired benchmarks carry bridge_ns, floor_ns and ratio.
  for pass in paired:Paired single:-Paired; do
    (cd "$tmpfs_dir" && "${isolate[@]}" "$bench_bin/qv_bench_native" "${gbench_opts[@]}" --benchmark_filter="${pass#*:}" \
        --benchmark_out="$work/gbench-${pass%%:*}.csv" --benchmark_out_format=csv >/dev/null 2>"$work/gbench.err") ||
      { cat "$work/gbench.err" >&2; exit 1; }
  done
  rm -f "$tmpfs_dir/quorvanejnidebug.txt"
else
  echo "bench: qv_bench_native was not built (Google Benchmark missing); skipped" >&2
fi

echo "== command round trip, libraries in the JVM and in quorvanejni-host, modes $command_modes (disk: $disk_dir, tmpfs: $tmpfs_dir)"
(cd "$work/cwd" && bench_main --suite commands --out "$work/commands.keys" \
    --dir "disk=$disk_dir" --dir "tmpfs=$tmpfs_dir" --modes "$command_modes" --channel-floor "$bench_bin/qv_channel_floor" \
    "${jvm64_opts[@]}" "${command_opts[@]}" >/dev/null)

echo "== event round trip (trace file on disk)"
(cd "$disk_dir" && bench_main --suite events --out "$work/events.keys" "${event_opts[@]}" >/dev/null)
rm -f "$disk_dir/quorvanejnidebug.txt"

echo "== event round trip, libraries in the JVM and in quorvanejni-host (trace file on disk)"
# The bench's timed library is the first generation here, in either process.
(cd "$disk_dir" && LD_LIBRARY_PATH=$bench_bin/timed-library:$build_dir/sim \
    bench_main --suite host-events --out "$work/host_events.keys" --channel-floor "$bench_bin/qv_channel_floor" \
    "${jvm64_opts[@]}" "${host_event_opts[@]}" >/dev/null)
rm -f "$disk_dir/quorvanejnidebug.txt"

echo "== heap allocations"
(cd "$disk_dir" && LD_PRELOAD=$bench_bin/libqvbenchalloc.so \
    bench_main --suite allocations --out "$work/allocations.keys" "${alloc_opts[@]}" >/dev/null)
rm -f "$disk_dir/quorvanejnidebug.txt"

echo "== system calls (strace -c -f)"
wait_for() {  # file, what
  local waited=0
  until [ -e "$1" ]; do
    sleep 0.01
    waited=$((waited + 1))
    if [ "$waited" -gt 6000 ] || ! kill -0 "$jvm_pid" 2>/dev/null; then
      echo "bench: gave up waiting for $2" >&2
      exit 1
    fi
  done
}
# Opening a named pipe for writing blocks until the JVM opens it for reading.
open_pipe() { timeout 60 bash -c ': >"$1"' open_pipe "$1" || { echo "bench: the JVM never opened $1" >&2; exit 1; }; }
hs=$work/handshake
windows=(commands-bridge commands-floor events-bridge events-floor)
for window in "${windows[@]}"; do mkfifo "$hs/$window.go" "$hs/$window.detached"; done
(cd "$disk_dir" && exec "${isolate[@]}" "$java" "${jvm_flags[@]}" bench.BenchMain --suite syscalls --out "$work/syscalls.keys" \
    --handshake "$hs" "${syscall_opts[@]}" >/dev/null) &
jvm_pid=$!
for window in "${windows[@]}"; do
  wait_for "$hs/$window.ready" "the $window window"
  strace -c -f -p "$(cat "$hs/$window.ready")" -o "$work/strace-$window.txt" 2>"$work/strace-$window.err" &
  strace_pid=$!
  until grep -q attached "$work/strace-$window.err" 2>/dev/null; do sleep 0.01; done
  sleep 0.2  # every thread stopped once under ptrace before the work starts
  open_pipe "$hs/$window.go"  # the JVM, blocked opening it, starts the work
  wait_for "$hs/$window.done" "the end of the $window window"
  kill -INT "$strace_pid"
  wait "$strace_pid" || true
  strace_pid=
  open_pipe "$hs/$window.detached"
done
wait "$jvm_pid"
jvm_pid=

# The machine the numbers belong to.
virtualisation() {
  local container vm
  container=$(systemd-detect-virt --container 2>/dev/null || true)
  vm=$(lscpu | sed -n 's/^Hypervisor vendor: *//p')
  case "$container:$vm" in
    none:|:) echo "bare metal" ;;
    none:*|:*) echo "virtual machine, $vm" ;;
    *:) echo "$container container" ;;
    *) echo "$container container on a $vm virtual machine" ;;
  esac
}
{
  printf 'machine.cpu\t%s\n' "$(lscpu | sed -n 's/^Model name: *//p' | head -1)"
  printf 'machine.cpus\t%s\n' "$(nproc)"
  printf 'machine.kernel\t%s\n' "$(uname -r)"
  printf 'machine.os\t%s\n' "$(. /etc/os-release && echo "$PRETTY_NAME")"
  printf 'machine.virtualisation\t%s\n' "$(virtualisation)"
  printf 'machine.jvm\t32-bit %s\n' "$("$java" -version 2>&1 | sed -n 3p)"
  [ ${#jvm64_opts[@]} -eq 0 ] || printf 'machine.jvm64\t%s\n' "$("$java64" -version 2>&1 | sed -n 3p)"
  printf 'machine.compiler\t%s\n' "$(g++ --version | head -1)"
  printf 'machine.load\t%s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
  printf 'machine.date\t%s\n' "$(date -u '+%Y-%m-%d %H:%M UTC')"
  printf 'machine.commit\t%s\n' "$(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo unknown)"
  printf 'machine.disk_fs\t%s\n' "$(fs_type "$disk_dir")"
  printf 'machine.quick\t%s\n' "$quick"
} >"$work/machine.keys"

"$java" -cp "$classpath" bench.Report "$work" "$results_dir"
if command -v gnuplot >/dev/null; then
  (cd "$results_dir" && gnuplot "$repo/bench/commands.gp")
else
  echo "bench: gnuplot missing; commands.png not drawn" >&2
fi
echo
cat "$results_dir/latest.md"
