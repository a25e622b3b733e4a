#!/usr/bin/env bash
# Installs what is missing, builds and starts Sorvane. Without a display it starts the
# program on a virtual X display and saves a screenshot of it into build/.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORVANE_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target sorvane
app=build/release/src/app/sorvane

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    exec "$app"
fi

shot=$PWD/build/sorvane-screenshot.png
echo "No display: starting Sorvane on a virtual X display."
# A small window manager draws the title bars, so the screenshot shows the captions.
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    printf "RandomPlacement\nNoGrabServer\n" >"$3"
    twm -f "$3" 2>/dev/null & wm=$!
    sleep 1
    "$1" & pid=$!
    sleep 3
    import -window root "$2"
    kill "$pid" "$wm"; wait "$pid" "$wm" 2>/dev/null || true
    rm -f "$3"
' _ "$app" "$shot" "$(mktemp)"
echo "Screenshot of the running program: $shot"
