#!/usr/bin/env bash
# Sanitizer, fuzz and stress runs of the bridge, each a CMake preset over the
# same targets as the ordinary build (CMakePresets.json):
#
#   scripts/hardening.sh [--ci | --long] [--jobs N]
#
# --ci (default), about 10 minutes on 2 cores:
#   1. linux-x86-asan: the whole test suite under ASan and UBSan, the JVM tests
#      with the runtime preloaded, the short hand-over soak and the fault tests
#      included;
#   2. linux-x86-fuzz: each fuzz target for QV_FUZZ_SECONDS (default 20) under
#      libFuzzer;
#   3. linux-x64-tsan: the hand-over and the named-object layer, built 64-bit,
#      under TSan.
#   The short DRD race runs belong to the plain linux-x86 test run.
# --long: the long runs, in the plain build (soak, init/exit cycles, the core
#   stress test repeated, the soak under DRD), the soak under ASan, and each
#   fuzz target for QV_FUZZ_SECONDS (default 600). Their figures are collected
#   in build/hardening-figures.txt.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=ci
jobs=$(nproc 2>/dev/null || echo 2)
while [ $# -gt 0 ]; do
  case "$1" in
    --ci) mode=ci ;;
    --long) mode=long ;;
    --jobs) jobs=$2; shift ;;
    *) echo "hardening: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
mkdir -p build
asan_dir=build/linux-x86-asan
plain_dir=build/linux-x86
fuzz_dir=build/linux-x86-fuzz
tsan_dir=build/linux-x64-tsan
figures=build/hardening-figures.txt

status=0
step() { echo "== hardening: $*"; }

asan_suite() {
  step "sanitizer suite ($asan_dir)"
  cmake --preset linux-x86-asan >/dev/null
  cmake --build --preset linux-x86-asan -j "$jobs"
  # Each test runs once: a test that fails here is a fault to fix, even one
  # that only shows under the suite's parallel load with the sanitizers on.
  if ! ctest --preset linux-x86-asan -j "$jobs" 2>&1 | tee "$asan_dir/suite.log"; then
    status=1
  fi
  echo "figures: sanitizer suite: $(grep -E 'tests passed' "$asan_dir/suite.log" | tail -1)" >> "$figures"
}

fuzz_runs() {
  local seconds=$1
  step "fuzz runs, ${seconds} s each ($fuzz_dir)"
  cmake --preset linux-x86-fuzz -DQV_FUZZ_SECONDS="$seconds" >/dev/null
  cmake --build --preset linux-x86-fuzz -j "$jobs"
  local artifacts=$fuzz_dir/tests/fuzz/artifacts
  find "$artifacts" -type f -delete  # crashes of an earlier run; the corpus is kept
  ctest --preset linux-x86-fuzz -j "$jobs" > "$fuzz_dir/last-run.log" 2>&1 || status=1
  grep -E 'Test +#[0-9]+: fuzz\.' "$fuzz_dir/last-run.log" || true
  # A crash leaves its input in artifacts/<target>/: keep it as a regression
  # case in tests/fuzz/regressions/<target>/, and fix the fault.
  if find "$artifacts" -type f | grep -q .; then
    echo "hardening: fuzz artifacts in $artifacts:" >&2
    find "$artifacts" -type f >&2
    status=1
  fi
  local target number executed outcome
  for target in packet aen_dump scenario; do
    number=$(sed -n "s/^ *Start \([0-9]*\): fuzz\.$target\$/\1/p" "$fuzz_dir/last-run.log" | head -1)
    executed=$(sed -n "s/^$number: stat::number_of_executed_units: *//p" "$fuzz_dir/last-run.log" | head -1)
    outcome="no crash"
    if [ -n "$(ls -A "$artifacts/$target" 2>/dev/null)" ]; then outcome="CRASH, see artifacts"; fi
    echo "figures: fuzz $target ${seconds} s, ${executed:-?} inputs, $outcome" | tee -a "$figures"
  done
}

tsan_run() {
  local seconds=$1
  step "hand-over under TSan, ${seconds} s ($tsan_dir)"
  cmake --preset linux-x64-tsan -DQV_TSAN_SECONDS="$seconds" >/dev/null
  cmake --build --preset linux-x64-tsan -j "$jobs"
  long_tests "$tsan_dir" -L tsan
}

# Runs one ctest selection verbosely and keeps its "figures:" lines.
long_tests() {
  local dir=$1
  shift
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -V "$@" > "$dir/long-run.log" 2>&1 || status=1
  # "figures: ..." lines of the tests, each under its test's name.
  awk '/^ *Start [0-9]+: / { name[$2] = $3 }
       /^[0-9]+: figures:/ { line = $0; sub(/^[0-9]+: figures: */, "", line); print "figures: " name[$1] ": " line }' \
    "$dir/long-run.log" | tee -a "$figures" || true
  grep -E 'tests passed|\*\*\*Failed|\(Failed\)|Timeout' "$dir/long-run.log" || true
}

case "$mode" in
  ci)
    : > "$figures"
    asan_suite
    fuzz_runs "${QV_FUZZ_SECONDS:-20}"
    tsan_run 15
    ;;
  long)
    : > "$figures"
    echo "figures: run of $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores" >> "$figures"
    step "plain build ($plain_dir)"
    cmake --preset linux-x86 >/dev/null
    cmake --build --preset linux-x86 -j "$jobs"
    step "long runs, plain build"
    long_tests "$plain_dir" -L long -j 2
    asan_suite
    step "long soak under ASan"
    long_tests "$asan_dir" -R '^hardening\.soak\.long$'
    fuzz_runs "${QV_FUZZ_SECONDS:-600}"
    tsan_run 300
    echo "figures: overall: $([ "$status" -eq 0 ] && echo 'no failures' || echo 'FAILURES, see the log')" >> "$figures"
    step "figures ($figures)"
    cat "$figures"
    ;;
esac

if [ "$status" -eq 0 ]; then step "passed"; else step "FAILED"; fi
exit "$status"
