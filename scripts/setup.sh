#!/usr/bin/env bash
# Installs every system package that the build, the tests, the demo and the
# benchmarks need on Debian 12. Idempotent: packages already present are kept.
set -euo pipefail

packages=(
  cmake make g++ g++-multilib
  openjdk-17-jdk-headless:i386 junit5
  # The 64-bit JVM beside the 32-bit one: the linux-x64 build's tests and
  # packages, the demo's --jvm 64, and the loader's message on a wrong data
  # model (each build checks its JVM's data model, cmake/jni.cmake).
  openjdk-17-jdk-headless:amd64
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  # The Windows x64 bridge and its tests under Wine's 64-bit half.
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
  wine wine32:i386 wine64
  googletest libgtest-dev:i386 libbenchmark-dev:i386
  lib32asan8 lib32ubsan1 clang-14 libclang-rt-14-dev
  valgrind strace gnuplot-nox file linux-perf
  locales
  # The package checks: dpkg-shlibdeps for the .deb's dependencies, unzip,
  # Debian's own check of a package, and maven-repo-helper for the poms in
  # Debian's system Maven repository.
  dpkg-dev unzip lintian maven-repo-helper
  # An application's Maven build, offline: Debian's maven and the plugins a
  # jar project needs, in the system Maven repository /usr/share/maven-repo.
  maven libmaven-compiler-plugin-java libmaven-resources-plugin-java libmaven-jar-plugin-java
  libsurefire-java libmaven-install-plugin-java
  # The documents' pictures: dot renders them, in the font their sources name,
  # so that a picture renders the same on every machine (tests/docs).
  graphviz fonts-dejavu-core
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: run as root or install sudo" >&2; exit 1; }
  sudo_cmd=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
