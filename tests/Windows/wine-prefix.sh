#!/usr/bin/env bash
# wine-prefix.sh start|stop <prefix>: the wine prefix that the checks of the
# Windows programs share. "start" makes it anew and leaves its wine server
# running (persistent, with wine's own services already up), so that each
# check only starts its program; "stop" ends the server and every program of
# the prefix. Nothing of wine's keeps this script's output open.
set -euo pipefail
action="$1"
prefix="$2"

export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

case "$action" in
start)
  wineserver -k </dev/null >/dev/null 2>&1 || true
  rm -rf "$prefix"
  mkdir -p "$prefix"
  wineserver -p </dev/null >"$prefix.server.log" 2>&1
  if ! timeout -k 10 300 wine wineboot --init </dev/null >"$prefix.boot.log" 2>&1; then
    cat "$prefix.boot.log" >&2
    echo "wine-prefix.sh: making the prefix $prefix failed or took over 300 s" >&2
    exit 1
  fi
  echo "wine prefix ready: $prefix"
  ;;
stop)
  wineserver -k </dev/null >/dev/null 2>&1 || true
  echo "wine prefix stopped: $prefix"
  ;;
*)
  echo "usage: wine-prefix.sh start|stop <prefix>" >&2
  exit 2
  ;;
esac
