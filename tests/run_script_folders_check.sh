#!/usr/bin/env bash
# scripts/run must keep a development run's files under its run folder: a home folder
# standing in for the user's own must hold no Velmora file afterwards, while the run
# folder holds the data box, the preferences and the stored token, and Qt's own settings
# (QtProject.conf, written by the save dialogs) would go there too. A second run with
# --no-service opens the app on the first run's settings and names the command that
# starts the service again on their port.
#   run_script_folders_check.sh REPO BUILD_DIR
set -euo pipefail
repo=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home/Documents"

# The app is started through a wrapper that first asks Qt, in the app's environment,
# where its own settings are written.
fake="$work/build"
mkdir -p "$fake/tools/test_service"
ln -s "$(cd "$build" && pwd)/tools/test_service/velmora_test_service" "$fake/tools/test_service/"
qtpaths=$(command -v qtpaths6 || echo /usr/lib/qt6/bin/qtpaths)
cat > "$fake/velmora" <<WRAPPER
#!/usr/bin/env bash
"$qtpaths" --writable-path GenericConfigLocation >> "$work/qt-config" 2>&1 || echo "qtpaths failed" >> "$work/qt-config"
exec "$(cd "$build" && pwd)/velmora" "\$@"
WRAPPER
chmod +x "$fake/velmora"

run() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" VELMORA_BUILD_DIR="$fake" VELMORA_RUN_DIR="$work/run" \
    VELMORA_NO_BUILD=1 "$repo/scripts/run" --user contributor --screen 1366x768 "$@"
}
run --screenshot "$work/shot.png" > "$work/run.log" 2>&1 || { cat "$work/run.log"; echo "scripts/run failed"; exit 1; }
run --no-service --screenshot "$work/shot2.png" > "$work/run2.log" 2>&1 ||
  { cat "$work/run2.log"; echo "scripts/run --no-service failed"; exit 1; }

fail=0
for shot in shot.png shot2.png; do
  if [ ! -s "$work/$shot" ]; then
    echo "no screenshot $shot was taken"; fail=1
  fi
done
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
data=$(cd "$work/run/data" && pwd)
while read -r place; do
  case "$place" in
    "$data"/*) ;;
    *) echo "Qt's own settings would go to $place, outside $data"; fail=1 ;;
  esac
done < "$work/qt-config"
[ "$(wc -l < "$work/qt-config")" -eq 2 ] || { echo "the app was not started twice"; fail=1; }
port=$(sed -n 's|.*"serviceBaseUrl": *"http://127\.0\.0\.1:\([0-9]*\)".*|\1|p' "$work/run/settings.json")
if [ -z "$port" ] || ! grep -q -- "velmora_test_service --port $port" "$work/run2.log"; then
  echo "--no-service did not name the command for port $port"; fail=1
fi
if [ "$fail" -ne 0 ]; then
  echo "--- run folder:"; find "$work/run" | sort; echo "--- Qt settings:"; cat "$work/qt-config"
  echo "--- log:"; cat "$work/run.log"; echo "--- log of the run without service:"; cat "$work/run2.log"
fi
exit "$fail"
