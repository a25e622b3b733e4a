#!/usr/bin/env bash
# Installs what is missing, builds and starts Sorvane. Without a display it starts the
# program on a virtual X display and saves a screenshot of it into build/.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORVANE_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
app=build/release/src/app/sorvane

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    exec "$app"
fi

shot=$PWD/build/sorvane-screenshot.png
echo "No display: starting Sorvane on a virtual X display."
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$1" & pid=$!
    sleep 3
    import -window root "$2"
    kill "$pid"; wait "$pid" 2>/dev/null || true
' _ "$app" "$shot"
echo "Screenshot of the running program: $shot"
