#!/bin/sh
# The Wine prefix that every Windows program of this build tree runs in.
# Usage: wine_prefix.sh create|start|cleanup <prefix>
#   create   (build step) makes the prefix; the first start of a new prefix
#            takes several seconds, and CTest's test discovery runs Wine
#            before any test, so the prefix must exist before CTest starts.
#   start    (fixture setup) fails clearly when the prefix is unusable, and
#            starts the Wine server that the whole test run shares.
#   cleanup  (fixture cleanup) ends the Wine server and everything attached
#            to it, so nothing outlives the test run.
set -u
mode=$1
# No Mono or Gecko installer prompts, and no desktop menu entries written
# into the user's home directory.
export WINEPREFIX=$2 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
log=$WINEPREFIX.log

case $mode in
create)
  # Wine's background programs inherit the output of whatever starts them,
  # and the build would wait for them to close it: they get a log file.
  if ! wineboot --init </dev/null >"$log" 2>&1 ||
     ! wine reg add 'HKCU\Software\Wine\DllOverrides' /v winemenubuilder.exe /d '' /f </dev/null >>"$log" 2>&1; then
    cat "$log"
    exit 1
  fi
  # A clean shutdown writes the registry to disk.
  wineserver -w
  ;;
start)
  test -f "$WINEPREFIX/system.reg" || { echo "no Wine prefix at $WINEPREFIX (build the qv_wine_prefix target)"; exit 1; }
  # CTest ends what a test leaves running in its process group, so a Wine
  # server (and Wine's background programs) started by one test dies with
  # it, and the next test spends a second or two starting them again. One
  # server in a session of its own serves the whole run instead; it ends 30 s
  # after its last program even when the cleanup below never runs. A server
  # that test discovery left behind is waited out first.
  timeout 30 wineserver -w 2>/dev/null
  # Scratch folders of earlier runs' tests (one whose libraries were still
  # loaded at its end could not remove its own).
  rm -rf "$WINEPREFIX"/drive_c/users/*/Temp/qv_test_*
  setsid -w sh -c 'wineserver -p30 && wine cmd /c exit' </dev/null >>"$log" 2>&1 || { cat "$log"; exit 1; }
  ;;
cleanup)
  # A program hung in a wait, or one that a test left behind, ends here too.
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
  exit 0
  ;;
*)
  echo "usage: $0 create|start|cleanup <prefix>" >&2
  exit 2
  ;;
esac
