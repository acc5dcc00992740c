#!/usr/bin/env bash
# Builds and runs every test of every target from a fresh Debian 12 machine:
# system packages, then each platform's workflow preset (configure, build,
# test: the Linux x86 build, its C++ and Java tests on the 32-bit JVM with the
# libraries in the JVM and in the host process; the Linux x86-64 bridge and the
# Java suite on the 64-bit JVM; the Windows x86 build under Wine; the Windows
# x64 bridge and the JNI test host's scenarios under 64-bit Wine) and its
# package check, then the sanitizer, fuzz and stress runs. The 64-bit builds
# take the 32-bit host from the 32-bit build before them. Every failure is
# reported at the end, with the names of the tests that failed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# The presets leave the parallelism to these.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$CMAKE_BUILD_PARALLEL_LEVEL}

failures=()
run_platform() {
  local preset=$1
  echo "== $preset"
  rm -f "build/$preset/junit.xml"
  cmake --workflow --preset "$preset" || failures+=("$preset: configure, build or tests")
  echo "== $preset packages"
  bash scripts/package.sh "$preset" || failures+=("$preset: package check")
}

# The tests that failed in a preset's run, from its JUnit file.
failed_tests() {
  local junit=build/$1/junit.xml
  [ -f "$junit" ] || return 0
  tr '\n' ' ' <"$junit" | grep -o '<testcase [^>]*status="fail"' | sed 's/.* name="\([^"]*\)".*/  \1/' || true
}

cleanup() {
  # Wine leaves a server behind after its last program; end it for our prefixes.
  local prefix
  for prefix in build/windows-x86/wineprefix build/windows-x64/wineprefix; do
    if [ -d "$prefix" ]; then
      WINEPREFIX="$PWD/$prefix" wineserver -k 2>/dev/null || true
    fi
  done
}
trap cleanup EXIT

platforms=(linux-x86 linux-x64 windows-x86 windows-x64)
for preset in "${platforms[@]}"; do
  run_platform "$preset"
done
echo "== hardening"
bash scripts/hardening.sh --ci || failures+=("hardening: sanitizer, fuzz or TSan runs")

if [ ${#failures[@]} -eq 0 ]; then
  echo "== all test runs passed"
  exit 0
fi
echo "== some test runs FAILED:"
for failure in "${failures[@]}"; do echo "  $failure"; done
for preset in "${platforms[@]}"; do
  tests=$(failed_tests "$preset")
  [ -z "$tests" ] || printf '== failed tests of %s:\n%s\n' "$preset" "$tests"
done
exit 1
