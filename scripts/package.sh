#!/usr/bin/env bash
# Builds the packages of a platform with CPack from its build tree (made by
# `cmake --build --preset <platform>`, as scripts/test.sh does), lists their
# contents and checks them where they are unpacked:
#   linux-x86    the .deb and .tar.gz files hold what they should and
#                nothing of the other package; the .deb is for i386 and needs
#                the C library alone; lintian (when installed) finds no
#                error; both .deb files unpacked with dpkg -x into a scratch
#                root, the 32-bit JVM loads the bridge from there through its
#                SONAME links and runs the demo; laid over /usr as if
#                installed, the JVM finds the bridge with no
#                java.library.path, and a Maven project resolves the API
#                from Debian's system Maven repository; the simulator's
#                sources build from the unpacked tree against its contract
#                alone, with its toolchain file, and their libraries serve
#                the bridge.
#   linux-x64    the amd64 .deb and the .tar.gz hold the 64-bit bridge, the
#                32-bit host, the Java API and the documents, and nothing of
#                the tools, the contract or the simulator; the .deb needs the
#                C library and the i386 one for the host; lintian finds no
#                error; the API jar's classes are the 32-bit build's;
#                unpacked beside the i386 simulator .deb (made when missing),
#                the 64-bit JVM runs the demo through the host, from the
#                unpacked folder and, laid over /usr, with no
#                java.library.path.
#   windows-x86  the .zip files hold what they should; unzipped, every DLL
#                and EXE carries the version, product, company and copyright,
#                the sample controller library builds with MinGW from the
#                unzipped tree (its contract, its toolchain file), and the
#                JNI test host runs one command through the unzipped bridge
#                under Wine.
#   windows-x64  the .zip holds the PE32+ bridge, the 32-bit host, the Java
#                API and the texts for administrators, and nothing of the
#                32-bit package's own; unzipped, both programs carry their
#                version resources, and the JNI test host built for x86_64
#                runs one command, the version report and the exit through
#                the unzipped bridge and its host under 64-bit Wine, with the
#                sample controller library of the windows-x86 zip (made when
#                missing).
# No package holds a header beyond the contract's.
#
#   bash scripts/package.sh [linux-x86] [linux-x64] [windows-x86] [windows-x64]
#                                                      (default: all four)
# Scratch files go to build/<platform>/package-check/.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

say() { echo "package check: $*"; }
fail() { say "FAILED: $*"; exit 1; }

cache_value() {  # build dir, variable name
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

# A listing (one path a line) holds every given path.
expect_entries() {  # what, listing file, prefix, paths...
  local what=$1 listing=$2 prefix=$3
  shift 3
  local path
  for path in "$@"; do
    grep -qxF -- "$prefix$path" "$listing" || fail "$what lacks $path"
  done
}
# ... and none that matches the pattern.
expect_none() {  # what, listing file, extended regex
  if grep -Eq -- "$3" "$2"; then fail "$1 holds $(grep -E -- "$3" "$2" | head -1)"; fi
}

# Prints a listing with the Javadoc pages folded into one line.
show_listing() {  # title, listing file
  echo "-- $1"
  grep -v '/api/.' "$2" | sed 's/^/   /'
  local pages
  pages=$(grep -c '/api/.' "$2" || true)
  [ "$pages" -eq 0 ] || echo "   (and $pages Javadoc files under api/)"
}

main_entries() {  # the package's paths below its prefix
  echo lib/quorvanejni/libquorvanejni.so.$version \
    share/java/quorvane-plugins-$version.jar share/java/quorvane-plugins-$version-sources.jar \
    share/java/quorvane-plugins-$version-javadoc.jar share/doc/quorvanejni/api/index.html \
    include/quorvanejni/controller_library.h lib/cmake/quorvanejni/quorvanejniConfig.cmake \
    lib/cmake/quorvanejni/quorvanejniConfigVersion.cmake lib/cmake/quorvanejni/quorvanejniTargets.cmake \
    lib/cmake/quorvanejni/toolchain-x86.cmake share/quorvanejni/sample/controller_library/CMakeLists.txt \
    share/quorvanejni/sample/controller_library/controller_library.c
}
sim_entries() {  # the simulator package's paths below its prefix
  echo share/java/quorvane-sim-$version.jar share/java/quorvane-demo-$version.jar \
    share/quorvanejni/scenarios/default.scn share/quorvanejni/sample/sim/CMakeLists.txt \
    share/quorvanejni/sample/sim/entry_point_posix.cpp share/quorvanejni/sample/sim/entry_point_win32.cpp
}
# What only the simulator's package may hold.
sim_only='quorvaneir(-2)?\.(so|dll)$|quorvane-(sim|demo)-|/sample/sim/|/scenarios/'

# A package's headers are the contract's alone (the simulator's sources have
# headers of their own).
expect_no_internal_header() {  # what, listing file
  local headers
  headers=$(grep -E '\.(h|hpp)$' "$2" | grep -v '/sample/sim/' | grep -v 'include/quorvanejni/controller_library\.h$' || true)
  [ -z "$headers" ] || fail "$1 holds a header of the bridge's own: $(head -1 <<<"$headers")"
}

# A .deb's control fields and contents, into $out/<file>.control and .list
# (one path a line, a link with its target), and shown.
list_deb() {  # .deb file
  local name
  name=$(basename "$1")
  dpkg-deb --field "$1" >"$out/$name.control"
  dpkg-deb --contents "$1" | awk '{ p = substr($6, 2); if ($7 == "->") p = p " -> " $8; print p }' >"$out/$name.list"
  echo "-- $name"
  sed 's/^/   /' "$out/$name.control"
  show_listing "$name contents" "$out/$name.list"
}
list_tgz() {  # .tar.gz file
  tar -tzvf "$1" | awk '{ p = $6; if ($7 == "->") p = p " -> " $8; print p }' >"$out/$(basename "$1").list"
  show_listing "$(basename "$1")" "$out/$(basename "$1").list"
}

# Debian's own check: warnings are shown, an error fails.
run_lintian() {  # .deb files
  if command -v lintian >/dev/null; then
    lintian --tag-display-limit 0 "$@" >"$out/lintian.log" 2>&1 || true
    sed 's/^/   lintian: /' "$out/lintian.log" | grep -v 'running with root privileges' || true
    if grep -q '^E: ' "$out/lintian.log"; then fail "lintian reports errors"; fi
    say "lintian: no errors"
  else
    say "lintian is not installed: skipped"
  fi
}

# Runs a command as if the unpacked .deb files were installed: the unpacked /usr laid
# over the system's (a read-only overlay) in a mount namespace of its own.
as_installed() {  # unpacked root, command...
  local root=$1
  shift
  unshare --mount sh -c 'mount -t overlay qv-deb -o "lowerdir=$0/usr:/usr" /usr && exec "$@"' "$root" "$@"
}

# Runs the demo jar of an unpacked tree on the build's JVM ($java); extra
# arguments go before the JVM (an env assignment). An empty native folder: no
# java.library.path, the JVM's default.
run_demo() {  # what, native folder, jar folder, [env assignments...]
  local what=$1 native=$2 jars=$3
  shift 3
  local log=$out/demo-$(echo "$what" | tr -c 'A-Za-z0-9.\n-' '-').log
  local path_option=()
  [ -z "$native" ] || path_option=(-Djava.library.path="$native")
  mkdir -p "$out/work"
  if ! (cd "$out/work" && "${wrapper[@]}" env -u LD_LIBRARY_PATH -u QUORVANE_SIM_SCENARIO "$@" "$private_names" "$java" \
          -Xcheck:jni -XX:-UsePerfData "${path_option[@]}" \
          -jar "$jars/quorvane-demo-$version.jar" --seconds 5 --events 1) >"$log" 2>&1 ||
     ! grep -q "done: every step worked" "$log" || grep -q "WARNING in native method" "$log"; then
    cat "$log"
    fail "the demo did not work with $what"
  fi
  say "the demo ran with $what"
}

# What a platform's check works with ($build, $out, $version, $java,
# $private_names); its scratch folder and packages made afresh by CPack.
start_check() {  # platform
  build=build/$1
  out=$repo/$build/package-check
  version=$(cache_value "$build" CMAKE_PROJECT_VERSION)
  java=$(cache_value "$build" Java_JAVA_EXECUTABLE)
  private_names=$repo/$build/tests/isolation/qv_private_names
  rm -rf "$out" "$build/packages"
  mkdir -p "$out"
  cpack --preset "$1" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; fail "cpack --preset $1"; }
}

wrapper=()

check_linux() {
  start_check linux-x86

  local deb=$build/packages/quorvanejni_${version}_i386.deb
  local sim_deb=$build/packages/quorvanejni-sim_${version}_i386.deb
  local tgz=$build/packages/quorvanejni-$version-linux-x86.tar.gz
  local sim_tgz=$build/packages/quorvanejni-sim-$version-linux-x86.tar.gz
  local top=quorvanejni-$version-linux-x86/
  local file
  for file in "$deb" "$sim_deb" "$tgz" "$sim_tgz"; do [ -f "$file" ] || fail "cpack made no $file"; done

  for file in "$deb" "$sim_deb"; do list_deb "$file"; done
  for file in "$tgz" "$sim_tgz"; do list_tgz "$file"; done

  # Contents: each package has its own files and none of the other's; the
  # bridge with its SONAME chain, all of it in the package.
  local chain=("lib/quorvanejni/libquorvanejni.so -> libquorvanejni.so.1"
               "lib/quorvanejni/libquorvanejni.so.1 -> libquorvanejni.so.$version")
  local repo_dir=share/maven-repo/org/example/quorvanejni
  # shellcheck disable=SC2046
  expect_entries "the .deb" "$out/$(basename "$deb").list" /usr/ $(main_entries) bin/aendump bin/quorvanetrace \
    share/doc/quorvanejni/README.md share/doc/quorvanejni/docs/support.md share/doc/quorvanejni/CONTROLLER-LIBRARIES.txt "${chain[@]}" \
    share/doc/quorvanejni/copyright share/doc/quorvanejni/changelog.gz share/java/quorvane-plugins-$version.pom \
    "lib/i386-linux-gnu/jni/libquorvanejni.so -> ../../quorvanejni/libquorvanejni.so.$version" \
    $repo_dir/quorvane-plugins/$version/quorvane-plugins-$version.pom \
    "$repo_dir/quorvane-plugins/$version/quorvane-plugins-$version.jar -> ../../../../../../java/quorvane-plugins-$version.jar" \
    "$repo_dir/quorvane-plugins/$version/quorvane-plugins-$version-sources.jar -> ../../../../../../java/quorvane-plugins-$version-sources.jar" \
    $repo_dir/quorvane-plugins/debian/quorvane-plugins-debian.pom
  # shellcheck disable=SC2046
  expect_entries "the .tar.gz" "$out/$(basename "$tgz").list" "$top" $(main_entries) bin/aendump bin/quorvanetrace \
    share/doc/quorvanejni/README.md share/doc/quorvanejni/docs/support.md share/doc/quorvanejni/CONTROLLER-LIBRARIES.txt "${chain[@]}"
  # shellcheck disable=SC2046
  expect_entries "the simulator's .deb" "$out/$(basename "$sim_deb").list" /usr/ $(sim_entries) \
    lib/quorvanejni/libquorvaneir.so lib/quorvanejni/libquorvaneir-2.so \
    share/doc/quorvanejni-sim/copyright share/doc/quorvanejni-sim/changelog.gz \
    $repo_dir/quorvane-sim/$version/quorvane-sim-$version.pom $repo_dir/quorvane-demo/$version/quorvane-demo-$version.pom
  # shellcheck disable=SC2046
  expect_entries "the simulator's .tar.gz" "$out/$(basename "$sim_tgz").list" "$top" $(sim_entries) \
    lib/quorvanejni/libquorvaneir.so lib/quorvanejni/libquorvaneir-2.so
  expect_none "the .deb" "$out/$(basename "$deb").list" "$sim_only"
  expect_none "the .tar.gz" "$out/$(basename "$tgz").list" "$sim_only"
  expect_none "the .tar.gz" "$out/$(basename "$tgz").list" 'maven-repo|/jni/|copyright$|changelog\.gz$' 
  expect_none "the simulator's .deb" "$out/$(basename "$sim_deb").list" 'libquorvanejni|quorvane-plugins'
  for file in "$deb" "$sim_deb" "$tgz" "$sim_tgz"; do
    expect_no_internal_header "$(basename "$file")" "$out/$(basename "$file").list"
  done

  # Control fields: i386; the bridge and aendump need the C library alone.
  local control=$out/$(basename "$deb").control sim_control=$out/$(basename "$sim_deb").control
  grep -qx "Architecture: i386" "$control" && grep -qx "Architecture: i386" "$sim_control" ||
    fail "a .deb is not for i386"
  grep -Eqx "Depends: libc6 \(>= [0-9.]+\)" "$control" || fail "the .deb needs more than the C library: $(grep Depends "$control")"
  grep -q "^Depends: quorvanejni (= $version)" "$sim_control" || fail "the simulator's .deb does not depend on quorvanejni $version"
  grep -Eqx "Maintainer: .+ <[^ ]+@[^ ]+>" "$control" || fail "the .deb's maintainer is no contact: $(grep Maintainer "$control")"

  run_lintian "$deb" "$sim_deb"

  # Unpacked: the file's SONAME and needs, then the JVM loads it through the
  # link that System.loadLibrary finds.
  local root=$out/root
  dpkg -x "$deb" "$root" && dpkg -x "$sim_deb" "$root" || fail "dpkg -x"
  local dynamic
  dynamic=$(objdump -p "$root/usr/lib/quorvanejni/libquorvanejni.so.$version")
  grep -Eq "SONAME +libquorvanejni\.so\.1$" <<<"$dynamic" || fail "the bridge's SONAME is not libquorvanejni.so.1"
  [ "$(grep NEEDED <<<"$dynamic" | awk '{print $2}' | sort | tr '\n' ' ')" = "ld-linux.so.2 libc.so.6 " ] ||
    fail "the bridge needs $(grep NEEDED <<<"$dynamic" | awk '{print $2}' | tr '\n' ' ')"
  run_demo "the unpacked .deb files" "$root/usr/lib/quorvanejni" "$root/usr/share/java"

  # As installed: System.loadLibrary finds the bridge through the link in the
  # JVM's default JNI folder, with no java.library.path; and a Maven project
  # finds the API in Debian's system Maven repository, offline.
  wrapper=(as_installed "$root")
  run_demo "the installed .deb files, no java.library.path" "" /usr/share/java
  local maven=$out/maven
  mkdir -p "$maven" && cp -r tests/maven/project "$maven/"
  if ! (cd "$maven/project" && as_installed "$root" mvn -B -q -s "$repo/tests/maven/settings.xml" \
          -Dmaven.repo.local="$maven/repository" -Dquorvanejni.version="$version" package &&
        cd "$out/work" && as_installed "$root" env -u LD_LIBRARY_PATH "$private_names" "$java" -Xcheck:jni \
          -XX:-UsePerfData -cp "$maven/project/target/maven-user.jar:/usr/share/java/quorvane-plugins-$version.jar" \
          example.MavenUser) >"$out/maven.log" 2>&1 || ! grep -q "maven-user: 1.14 QuorvaneIR Version" "$out/maven.log"; then
    cat "$out/maven.log"
    fail "a Maven project did not build against Debian's Maven repository and run"
  fi
  wrapper=()
  say "Maven resolved the API from /usr/share/maven-repo; the bridge loaded with no java.library.path"

  # The simulator's sources, built as a vendor would from the unpacked tree
  # (its contract, its toolchain file); their libraries, the only ones left,
  # serve the unpacked bridge.
  local sample=$out/sample
  if ! { cmake -S "$root/usr/share/quorvanejni/sample/sim" -B "$sample" \
           --toolchain "$root/usr/lib/cmake/quorvanejni/toolchain-x86.cmake" \
           -DCMAKE_PREFIX_PATH="$root/usr" && cmake --build "$sample" -j "$(nproc 2>/dev/null || echo 2)"; } \
         >"$out/sample.log" 2>&1; then
    cat "$out/sample.log"
    fail "the sample did not build from the unpacked tree"
  fi
  say "the sample built from the unpacked tree"
  rm "$root"/usr/lib/quorvanejni/libquorvaneir*.so
  run_demo "the sample's libraries" "$root/usr/lib/quorvanejni" "$root/usr/share/java" LD_LIBRARY_PATH="$sample/sim"
  say "linux-x86: passed"
}

# The package for 64-bit JVMs: the 64-bit bridge and the 32-bit host, the
# API and the documents; the tools, the contract and the simulator are the
# 32-bit packages'.
bridge64_only='^(include/|lib/cmake/|share/quorvanejni/)|/i386-linux-gnu/|aendump|quorvanetrace'
bridge64_entries() {  # below the prefix
  echo lib/quorvanejni/libquorvanejni.so.$version lib/quorvanejni/quorvanejni-host \
    share/java/quorvane-plugins-$version.jar share/java/quorvane-plugins-$version-sources.jar \
    share/java/quorvane-plugins-$version-javadoc.jar share/java/quorvane-plugins-$version.pom \
    share/doc/quorvanejni/api/index.html share/doc/quorvanejni/README.md share/doc/quorvanejni/docs/support.md \
    share/doc/quorvanejni/CONTROLLER-LIBRARIES.txt share/doc/quorvanejni/LICENSE
}

# The same API classes as the 32-bit build's jar: every class entry with its CRC.
expect_same_classes() {  # jar, jar of the 32-bit build
  local ours theirs
  ours=$(unzip -v "$1" | awk '$NF ~ /\.class$/ { print $7, $NF }' | sort)
  theirs=$(unzip -v "$2" | awk '$NF ~ /\.class$/ { print $7, $NF }' | sort)
  [ -n "$ours" ] && [ "$ours" = "$theirs" ] || fail "$(basename "$1") holds other classes than $2"
}

check_linux64() {
  start_check linux-x64
  local x86=$(cache_value $build QV_X86_BUILD_DIR)

  local deb=$build/packages/quorvanejni_${version}_amd64.deb
  local tgz=$build/packages/quorvanejni-$version-linux-x64.tar.gz
  local top=quorvanejni-$version-linux-x64/
  local file
  for file in "$deb" "$tgz"; do [ -f "$file" ] || fail "cpack made no $file"; done
  list_deb "$deb"
  list_tgz "$tgz"

  local chain=("lib/quorvanejni/libquorvanejni.so -> libquorvanejni.so.1"
               "lib/quorvanejni/libquorvanejni.so.1 -> libquorvanejni.so.$version")
  local repo_dir=share/maven-repo/org/example/quorvanejni
  local listing=$out/$(basename "$deb").list tgz_listing=$out/$(basename "$tgz").list
  # shellcheck disable=SC2046
  expect_entries "the .deb" "$listing" /usr/ $(bridge64_entries) "${chain[@]}" \
    share/doc/quorvanejni/copyright share/doc/quorvanejni/changelog.gz \
    "lib/x86_64-linux-gnu/jni/libquorvanejni.so -> ../../quorvanejni/libquorvanejni.so.$version" \
    $repo_dir/quorvane-plugins/$version/quorvane-plugins-$version.pom \
    "$repo_dir/quorvane-plugins/$version/quorvane-plugins-$version.jar -> ../../../../../../java/quorvane-plugins-$version.jar"
  # shellcheck disable=SC2046
  expect_entries "the .tar.gz" "$tgz_listing" "$top" $(bridge64_entries) "${chain[@]}"
  sed 's|^/usr/||' "$listing" >"$out/deb-relative.list"
  sed "s|^$top||" "$tgz_listing" >"$out/tgz-relative.list"
  for file in "$out/deb-relative.list" "$out/tgz-relative.list"; do
    expect_none "the 64-bit package" "$file" "$sim_only"
    expect_none "the 64-bit package" "$file" "$bridge64_only|^bin/"
    expect_no_internal_header "the 64-bit package" "$file"
  done
  expect_none "the .tar.gz" "$tgz_listing" 'maven-repo|/jni/|copyright$|changelog\.gz$'

  # Control fields: amd64; the C library for the bridge and the i386 one,
  # through multiarch, for the host.
  local control=$out/$(basename "$deb").control
  grep -qx "Architecture: amd64" "$control" || fail "the .deb is not for amd64"
  grep -Eqx "Depends: libc6:i386 \(>= [0-9.]+\), libc6 \(>= [0-9.]+\)" "$control" ||
    fail "the .deb needs other than the two C libraries: $(grep Depends "$control")"
  run_lintian "$deb"

  # Unpacked beside the 32-bit build's simulator package: a 64-bit bridge and
  # a 32-bit host, and the 64-bit JVM runs the demo through the host.
  local sim_deb=$x86/packages/quorvanejni-sim_${version}_i386.deb
  if [ ! -f "$sim_deb" ]; then
    (cd "$x86" && cpack -G DEB >"$out/cpack-x86.log" 2>&1) || { cat "$out/cpack-x86.log"; fail "cpack of $x86"; }
  fi
  local root=$out/root
  dpkg -x "$deb" "$root" && dpkg -x "$sim_deb" "$root" || fail "dpkg -x"
  local native=$root/usr/lib/quorvanejni
  objdump -f "$native/libquorvanejni.so.$version" | grep -q "file format elf64-x86-64" || fail "the bridge is not x86-64 code"
  objdump -f "$native/quorvanejni-host" | grep -q "file format elf32-i386" || fail "the host is not 32-bit code"
  [ -x "$native/quorvanejni-host" ] || fail "the host is not executable"
  local dynamic
  dynamic=$(objdump -p "$native/libquorvanejni.so.$version")
  grep -Eq "SONAME +libquorvanejni\.so\.1$" <<<"$dynamic" || fail "the bridge's SONAME is not libquorvanejni.so.1"
  [ "$(grep NEEDED <<<"$dynamic" | awk '{print $2}' | sort | tr '\n' ' ')" = "ld-linux-x86-64.so.2 libc.so.6 " ] ||
    fail "the bridge needs $(grep NEEDED <<<"$dynamic" | awk '{print $2}' | tr '\n' ' ')"
  expect_same_classes "$root/usr/share/java/quorvane-plugins-$version.jar" "$x86/java/quorvane-plugins-$version.jar"
  say "the API jar's classes are the 32-bit build's"
  # The libraries run in the host with no setting (README, "Which bridge for
  # which JVM").
  run_demo "the unpacked .deb on the 64-bit JVM" "$native" "$root/usr/share/java"
  wrapper=(as_installed "$root")
  run_demo "the installed .deb on the 64-bit JVM, no java.library.path" "" /usr/share/java
  wrapper=()
  say "linux-x64: passed"
}

check_windows() {
  start_check windows-x86

  local zip=$build/packages/quorvanejni-$version-windows-x86.zip
  local sim_zip=$build/packages/quorvanejni-sim-$version-windows-x86.zip
  local top=quorvanejni-$version-windows-x86/
  local file
  for file in "$zip" "$sim_zip"; do
    [ -f "$file" ] || fail "cpack made no $file"
    unzip -Z1 "$file" >"$out/$(basename "$file").list"
    show_listing "$(basename "$file")" "$out/$(basename "$file").list"
  done
  # shellcheck disable=SC2046
  expect_entries "the .zip" "$out/$(basename "$zip").list" "$top" \
    $(main_entries | sed "s|lib/quorvanejni/libquorvanejni.so.$version|bin/quorvanejni.dll|") bin/quorvanejni-host.exe \
    bin/aendump.exe \
    bin/quorvanetrace.exe README.txt LICENSE CONTROLLER-LIBRARIES.txt share/java/quorvane-plugins-$version.pom
  # shellcheck disable=SC2046
  expect_entries "the simulator's .zip" "$out/$(basename "$sim_zip").list" "$top" $(sim_entries) \
    bin/quorvaneir.dll bin/quorvaneir-2.dll
  expect_none "the .zip" "$out/$(basename "$zip").list" "$sim_only"
  expect_none "the simulator's .zip" "$out/$(basename "$sim_zip").list" 'quorvanejni\.dll|quorvane-plugins'
  expect_no_internal_header "the .zip" "$out/$(basename "$zip").list"
  expect_no_internal_header "the simulator's .zip" "$out/$(basename "$sim_zip").list"
  expect_none "the .zip" "$out/$(basename "$zip").list" 'README\.md$'
  local text
  for text in CONTROLLER-LIBRARIES.txt README.txt; do
    if unzip -p "$zip" "${top}$text" | grep -qv $'\r$'; then fail "$text has lines without CR LF"; fi
  done

  # Both archives unzip into one folder.
  local unpacked=$out/unpacked
  unzip -q -o "$zip" -d "$unpacked" && unzip -q -o "$sim_zip" -d "$unpacked" || fail "unzip"
  local package=$unpacked/$top
  package=${package%/}

  export WINEPREFIX=$repo/$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  trap 'wineserver -k 2>/dev/null || true' EXIT
  wine "$build/tests/packaging/file_version_check.exe" "$version" "Z:$package/bin/quorvanejni.dll" \
    "Z:$package/bin/quorvanejni-host.exe" "Z:$package/bin/aendump.exe" "Z:$package/bin/quorvanetrace.exe" \
    "Z:$package/bin/quorvaneir.dll" "Z:$package/bin/quorvaneir-2.dll" ||
    fail "the unzipped files do not carry version $version, product, company and copyright"

  # The sample controller library built with MinGW from the unzipped tree
  # (its contract, its toolchain file), in the current folder of the JNI test
  # host, which loads the unzipped bridge.
  build_windows_sample "$package" "$out/vendor"
  run_package_host "$build"
  say "windows-x86: passed"
}

check_windows64() {
  start_check windows-x64
  local x86=$(cache_value $build QV_X86_BUILD_DIR)

  local zip=$build/packages/quorvanejni-$version-windows-x64.zip
  local top=quorvanejni-$version-windows-x64/
  [ -f "$zip" ] || fail "cpack made no $zip"
  local listing=$out/$(basename "$zip").list
  unzip -Z1 "$zip" >"$listing"
  show_listing "$(basename "$zip")" "$listing"
  expect_entries "the .zip" "$listing" "$top" bin/quorvanejni.dll bin/quorvanejni-host.exe \
    share/java/quorvane-plugins-$version.jar share/java/quorvane-plugins-$version-sources.jar \
    share/java/quorvane-plugins-$version-javadoc.jar share/java/quorvane-plugins-$version.pom \
    share/doc/quorvanejni/api/index.html README.txt LICENSE CONTROLLER-LIBRARIES.txt
  sed "s|^$top||" "$listing" >"$out/relative.list"
  expect_none "the .zip" "$out/relative.list" "$sim_only"
  expect_none "the .zip" "$out/relative.list" "$bridge64_only|README\.md$"
  expect_no_internal_header "the .zip" "$out/relative.list"
  local text
  for text in CONTROLLER-LIBRARIES.txt README.txt; do
    if unzip -p "$zip" "${top}$text" | grep -qv $'\r$'; then fail "$text has lines without CR LF"; fi
  done

  local unpacked=$out/unpacked
  unzip -q -o "$zip" -d "$unpacked" || fail "unzip"
  local package=$unpacked/$top
  package=${package%/}
  file "$package/bin/quorvanejni.dll" | grep -q "PE32+ executable (DLL).*x86-64" || fail "the bridge is not a PE32+ DLL"
  file "$package/bin/quorvanejni-host.exe" | grep -q "PE32 executable.*Intel 80386" || fail "the host is not a 32-bit program"
  expect_same_classes "$package/share/java/quorvane-plugins-$version.jar" "$x86/java/quorvane-plugins-$version.jar"
  say "the API jar's classes are the 32-bit build's"

  export WINEPREFIX=$repo/$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  trap 'wineserver -k 2>/dev/null || true' EXIT
  wine "$build/tests/packaging/file_version_check.exe" "$version" "Z:$package/bin/quorvanejni.dll" \
    "Z:$package/bin/quorvanejni-host.exe" ||
    fail "the unzipped files do not carry version $version, product, company and copyright"

  # The vendor's sample library from the windows-x86 zip (its contract and
  # toolchain are 32-bit business), served by the unzipped host.
  local x86_zip=$x86/packages/quorvanejni-$version-windows-x86.zip
  if [ ! -f "$x86_zip" ]; then
    (cd "$x86" && cpack -G ZIP >"$out/cpack-x86.log" 2>&1) || { cat "$out/cpack-x86.log"; fail "cpack of $x86"; }
  fi
  unzip -q -o "$x86_zip" -d "$out/x86" || fail "unzip $x86_zip"
  build_windows_sample "$out/x86/quorvanejni-$version-windows-x86" "$out/vendor"
  # The libraries run in the host with no setting.
  run_package_host "$build"
  say "windows-x64: passed"
}

# Builds the sample controller library with MinGW from an unzipped
# windows-x86 package (its contract, its toolchain file): <out>/quorvaneir-2.dll.
build_windows_sample() {  # unzipped package folder, build folder
  if ! { cmake -S "$1/share/quorvanejni/sample/controller_library" -B "$2" \
           --toolchain "$1/lib/cmake/quorvanejni/toolchain-x86.cmake" \
           -DCMAKE_PREFIX_PATH="$1" -DCMAKE_BUILD_TYPE=Release && cmake --build "$2"; } \
         >"$2.log" 2>&1; then
    cat "$2.log"
    fail "the sample controller library did not build from the unzipped tree"
  fi
}

# The JNI test host of the build loads the unzipped bridge and runs one
# command, the version report and the exit, with $out/vendor's library in its
# current folder; further arguments are its environment.
run_package_host() {  # build folder, [env assignments...]
  local build=$1
  shift
  mkdir -p "$out/work"
  cp "$out/vendor/quorvaneir-2.dll" "$out/work/"
  (cd "$out/work" && env "$@" wine "$repo/$build/tests/packaging/package_host.exe") >"$out/host.log" 2>&1 ||
    { cat "$out/host.log"; fail "one command through the unzipped bridge"; }
  grep '^package host: ' "$out/host.log" | sed 's/^/   /'
}

platforms=("$@")
[ ${#platforms[@]} -gt 0 ] || platforms=(linux-x86 linux-x64 windows-x86 windows-x64)
status=0
for platform in "${platforms[@]}"; do
  case $platform in
    linux-x86) (check_linux) || status=1 ;;
    linux-x64) (check_linux64) || status=1 ;;
    windows-x86) (check_windows) || status=1 ;;
    windows-x64) (check_windows64) || status=1 ;;
    *) echo "usage: $0 [linux-x86] [linux-x64] [windows-x86] [windows-x64]" >&2; exit 2 ;;
  esac
done
exit $status
