#!/usr/bin/env bash
# scripts/run must keep a development run's files under its run folder: a home folder
# standing in for the user's own must hold no Velmora file afterwards, while the run
# folder holds the data box, the preferences and the stored token.
#   run_script_folders_check.sh REPO BUILD_DIR
set -euo pipefail
repo=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home/Documents"

env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_CACHE_HOME="$home/.cache" VELMORA_BUILD_DIR="$build" VELMORA_RUN_DIR="$work/run" \
  VELMORA_NO_BUILD=1 "$repo/scripts/run" --user contributor --screen 1366x768 --screenshot "$work/shot.png" \
  > "$work/run.log" 2>&1 || { cat "$work/run.log"; echo "scripts/run failed"; exit 1; }

fail=0
if [ ! -s "$work/shot.png" ]; then
  echo "no screenshot was taken"; fail=1
fi
touched=$(find "$home" -iname '*velmora*' -print)
if [ -n "$touched" ]; then
  echo "scripts/run wrote into the user's own folders:"; echo "$touched"; fail=1
fi
for f in documents/velmora_db.hive documents/fmtc appdata/credentials_fallback.json; do
  found=$(find "$work/run/data" -path "*$f" -print -quit 2>/dev/null || true)
  if [ -z "$found" ]; then
    echo "the run folder lacks $f"; fail=1
  fi
done
if [ "$fail" -ne 0 ]; then
  echo "--- run folder:"; find "$work/run" | sort; echo "--- log:"; cat "$work/run.log"
fi
exit "$fail"
