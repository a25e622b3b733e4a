#!/usr/bin/env bash
# Installs what is missing, builds and starts Sorvane with the files named. Without a display
# it starts the program on a virtual X display and saves a screenshot of it into build/.
set -euo pipefail
# The files as named from where the command was given, before it moves to the project.
files=()
for f in "$@"; do files+=("$(realpath -m -- "$f")"); done
set -- ${files[@]+"${files[@]}"}
cd "$(dirname "$0")"
scripts/install-deps

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORVANE_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target sorvane
app=build/release/src/app/sorvane

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    exec "$app" "$@"
fi

shot=$PWD/build/sorvane-screenshot.png
rm -f "$shot"
echo "No display: starting Sorvane on a virtual X display."
# A small window manager draws the title bars, so the screenshot shows the captions. Its
# fonts are named outright: the default font set needs fonts that a bare machine lacks, and
# without them it exits at once.
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    app=$1 shot=$2 work=$3
    shift 3 # the files to open
    trap "rm -rf \"\$work\"" EXIT
    font="-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso10646-1"
    bold="-misc-fixed-bold-r-normal--13-*-*-*-*-*-iso10646-1"
    {
        echo RandomPlacement
        echo NoGrabServer
        printf "%s \"%s\"\n" TitleFont "$bold" ResizeFont "$font" MenuFont "$font" \
            IconFont "$font" IconManagerFont "$font"
    } >"$work/twmrc"
    twm -f "$work/twmrc" 2>"$work/twm.log" & wm=$!
    sleep 1
    if ! kill -0 "$wm" 2>/dev/null; then
        echo "The window manager did not stay up; no screenshot taken:" >&2
        grep -v "warning: font for charset" "$work/twm.log" >&2 || true
        exit 1
    fi
    "$app" "$@" 2>"$work/app.log" & pid=$!
    sleep 3
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "Sorvane did not stay up; no screenshot taken:" >&2
        cat "$work/app.log" >&2
        kill "$wm"
        exit 1
    fi
    import -window root "$shot"
    kill "$pid" "$wm"; wait "$pid" "$wm" 2>/dev/null || true
' _ "$app" "$shot" "$(mktemp -d)" "$@"
echo "Screenshot of the running program: $shot"
