#!/usr/bin/env bash
# Builds and runs every test of every target from a fresh Debian 12 machine:
# system packages, the Linux x86 build and its tests (C++ and Java on the
# 32-bit JVM, the libraries in the JVM and in the host process) and its
# packages, the Linux x86-64 bridge, the Java suite on the 64-bit JVM and its
# packages, the Windows x86 build and its tests under Wine and its packages,
# the Windows x64 bridge, the JNI test host's scenarios under 64-bit Wine and
# its package, then the sanitizer, fuzz and stress runs. The 64-bit builds
# take the 32-bit host from the 32-bit build before them.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)
status=0
run_preset() {
  local preset=$1
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs" || status=1
  echo "== $preset packages"
  bash scripts/package.sh "$preset" || status=1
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

run_preset linux-x86
run_preset linux-x64
run_preset windows-x86
run_preset windows-x64
echo "== hardening"
bash scripts/hardening.sh --ci || status=1

if [ "$status" -eq 0 ]; then echo "== all test runs passed"; else echo "== some test runs FAILED"; fi
exit "$status"
