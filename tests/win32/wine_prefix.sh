#!/bin/sh
# Creates (setup) and ends (cleanup) the Wine prefix that every Windows test
# of this build tree runs in. Usage: wine_prefix.sh setup|cleanup <prefix>
set -u
mode=$1
# No Mono or Gecko installer prompts, and no desktop menu entries written
# into the user's home directory.
export WINEPREFIX=$2 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
log=$WINEPREFIX.setup.log

case $mode in
setup)
  # Wine's own background programs inherit the output of whatever starts
  # them; CTest would wait for them to close it, so they get a log file.
  : >"$log"
  # One server for the whole run: without -p it would exit 3 s after each
  # last program, and every restart costs about half a second.
  wineserver -p </dev/null >>"$log" 2>&1 || true
  # The first start of a new prefix takes several seconds; done once here.
  if ! wineboot --init </dev/null >>"$log" 2>&1 ||
     ! wine reg add 'HKCU\Software\Wine\DllOverrides' /v winemenubuilder.exe /d '' /f </dev/null >>"$log" 2>&1; then
    cat "$log"
    exit 1
  fi
  test -d "$WINEPREFIX/drive_c/windows/system32" || { cat "$log"; echo "no Wine prefix at $WINEPREFIX"; exit 1; }
  ;;
cleanup)
  # Ends the server and every program still attached to it (one hung in a
  # wait, or one that a test left behind), so nothing outlives the run.
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
  exit 0
  ;;
*)
  echo "usage: $0 setup|cleanup <prefix>" >&2
  exit 2
  ;;
esac
