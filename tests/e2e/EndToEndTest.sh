#!/usr/bin/env bash
# The program as a user meets it: started on a virtual X display of its own with a window
# manager, driven with the mouse and the keyboard only (xdotool). Opens a WAV file through
# File > Open, selects 1 s to 2 s on the first lane, cuts, clicks at 3 s and pastes with
# insert, draws a volume ramp and undoes it (the lane's pixels show both), saves through the
# save dialog and quits. sox then checks the saved file against the same edit made from the
# source, and the source's bytes are checked unchanged. Along the way: the toolkit's own
# dialogs speak Japanese, Ctrl+wheel zooms the view and back, and (with the file given on the
# command line) closing the edited document answers Yes to the close question, which goes
# straight to the save dialog since the document's own file is its source.
# Usage: EndToEndTest.sh <path of the sorvane executable>
#            [menus|argument|shortcuts|mix|recovery|formats|firsthour]
#   menus      every command through the menus (the default)
#   argument   the file named on the command line instead of File > Open
#   shortcuts  every command through its keyboard shortcut
#   mix        two tracks instead: 0.4 s to 2 s of the first copied and pasted on the second
#              at 0.8 s, where its silence ends inside a block of the save; the saved mix is
#              checked against sox's mix of the two tracks
#   recovery   as argument with the shortcuts, but the program is killed after the paste and
#              started again; the work it offers back is taken, then saved and checked
#   formats    an MP3 opened, 1 s to 2 s of it copied and its window closed; a FLAC opened,
#              1 s to 2 s of it deleted and the MP3's second pasted at its end; saved as FLAC
#              through the save dialog and checked against sox's edit of the FLAC and
#              ffmpeg's decoding of the MP3
#   firsthour  what a newcomer meets first, with the file on the command line: undo brings
#              back the selection the cut ran with; the options' time format relabels the
#              ruler and is kept in the settings file; their test button plays a tone into the
#              file that this run's ALSA configuration puts behind "default"; the recent files
#              open in this first session; a project whose source moved is located, kept by
#              the close question's Yes, and opens again without asking
set -euo pipefail
app=$(realpath "$1")
mode=${2:-menus}
case $mode in menus | argument | shortcuts | mix | recovery | formats | firsthour) ;; *) echo "unknown mode: $mode" >&2; exit 2 ;; esac
here=$(cd "$(dirname "$0")" && pwd)
by_keys=0
[[ $mode == shortcuts || $mode == recovery || $mode == formats ]] && by_keys=1

unset QT_QPA_PLATFORM # the real X display, not the tests' offscreen one

work=$(mktemp -d)
pids=()
finish() {
    local status=$?
    if [[ $status -ne 0 ]]; then
        import -window root "${TMPDIR:-/tmp}/sorvane-e2e-failure-$mode.png" 2>/dev/null &&
            echo "screen at the failure: ${TMPDIR:-/tmp}/sorvane-e2e-failure-$mode.png" >&2
        [[ -f $work/app.log ]] && tail -20 "$work/app.log" >&2
        [[ -s $work/xvfb.log ]] && { echo "the X server said:" && tail -20 "$work/xvfb.log"; } >&2
        if [[ -n ${DISPLAY:-} ]]; then
            local state="alive"
            kill -0 "${pids[0]}" 2>/dev/null || state="gone"
            answers "${DISPLAY#:}" || state+=", not answering"
            echo "the X server of $DISPLAY: $state; sockets: $(ls -A /tmp/.X11-unix 2>&1 | tr '\n' ' ')" >&2
        fi
        # The files and pictures of the run, for a look at what went wrong.
        rm -rf "${TMPDIR:-/tmp}/sorvane-e2e-failure-$mode"
        cp -r "$work" "${TMPDIR:-/tmp}/sorvane-e2e-failure-$mode" 2>/dev/null &&
            echo "its files: ${TMPDIR:-/tmp}/sorvane-e2e-failure-$mode" >&2
    fi
    stop_all
    rm -rf "$work"
}
# Stops what the run started, the program first and the X server last, and waits until each
# is gone: an X server still shutting down while the next run's starts may take its socket
# away with it.
stop_all() {
    local i p
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        p=${pids[i]}
        kill "$p" 2>/dev/null || continue
        for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
    pids=()
}
trap finish EXIT
trap "exit 1" TERM INT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# Polls a condition (a command) for up to 30 s. Once the program runs, its end stops the wait
# at once; its log says why.
watched=
wait_for() {
    local what=$1
    shift
    for _ in $(seq 300); do
        if "$@" >/dev/null 2>&1; then return 0; fi
        [[ -z $watched ]] || kill -0 "$watched" 2>/dev/null || fail "the program ended while waiting for $what"
        sleep 0.1
    done
    fail "timed out waiting for $what"
}
# A virtual X display of our own; the server picks a free display number itself, so runs
# side by side or one just after another never meet on one display. Without -noreset the
# server starts over each time its last client leaves, and refuses a client that connects
# meanwhile: the check below is such a last client, and the program connects just after it.
# A server that names its display but does not answer on it is started again.
answers() { DISPLAY=":$1" xdotool getdisplaygeometry >/dev/null 2>&1; }
start_x() {
    local attempt display
    for attempt in 1 2 3; do
        rm -f "$work/display"
        Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>>"$work/xvfb.log" &
        pids+=($!)
        wait_for "the X server" test -s "$work/display"
        display=$(cat "$work/display")
        for _ in $(seq 100); do
            if answers "$display"; then
                export DISPLAY=":$display"
                return 0
            fi
            sleep 0.1
        done
        echo "the X server on :$display did not answer (attempt $attempt)" >&2
        stop_all
    done
    fail "no X server answered"
}
start_x
window_named() { xdotool search --onlyvisible --name "$1"; }
no_window_named() { ! xdotool search --onlyvisible --name "$1"; }
# The frame window's own pixels; the mouse moves in its coordinates too.
shot() { import -window "$frame" "$1"; }
point() { xdotool mousemove --window "$frame" "$@"; }
# The number of pixels that differ between two equal areas of two screenshots.
differing() { # file1 file2 geometry
    convert "$1" -crop "$3" +repage "$work/a.png"
    convert "$2" -crop "$3" +repage "$work/b.png"
    compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true
}
# Each step waits for what it makes: a menu shown or gone, a dialog, pixels of the view.
key() { xdotool key --clearmodifiers "$@"; }
# Keys for the frame: the window manager focuses what lies under the pointer, so a closed
# dialog leaves the focus nowhere until the frame is activated again.
frame_key() {
    xdotool windowfocus --sync "$frame"
    key "$@"
}
# The program's open menus: its shown popup windows, which the window manager leaves alone.
open_menus() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
        xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' && echo "$w"
    done
    return 0
}
menus_open() { [[ $(open_menus | wc -l) -eq $1 ]]; }
# Opens a menu of the frame by its Alt key; chooses an item of the open menus by its key.
open_menu() {
    frame_key "alt+$1"
    wait_for "the menu of alt+$1" menus_open 1
}
choose() {
    key "$1"
    wait_for "the menus to close after $1" menus_open 0
}
# No window of the program shown but the frame (no menu, dialog or popup list).
frame_alone() { [[ -z $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | grep -vx "$frame") ]]; }
# The mouse line, lime, in the frame's column X: the program has seen the pointer there.
line_at() {
    import -window "$frame" -crop "1x1+$1+$((lane + 30))" +repage -depth 8 txt:- 2>/dev/null |
        grep -qi '#00FF00'
}
# Moves the pointer to the frame's X, Y and waits until the program has seen it there.
move_to() {
    point "$1" "$2"
    wait_for "the mouse at $1" line_at "$1"
}
# Whether the frame's area (a geometry) now differs from the picture Before, by more than
# Least pixels (0 unless given); or is the same as it.
changed_since() { # before geometry [least]
    shot "$work/now.png" && [[ $(differing "$1" "$work/now.png" "$2") -gt ${3:-0} ]]
}
same_as() { # before geometry
    shot "$work/now.png" && [[ $(differing "$1" "$work/now.png" "$2") -eq 0 ]]
}

# The source: five seconds of a rising tone, every second different from the others; for the
# mix, three seconds of loud stereo at 22,050 Hz, whose sums clip.
src=$work/source.wav
if [[ $mode == mix ]]; then
    sox -n -r 22050 -b 16 -c 2 "$src" synth 3 sine 300-900 sine 500 vol 0.6
elif [[ $mode == formats ]]; then
    # The FLAC by sox, the MP3 by lame from sox's tone, both at 11,025 Hz mono.
    src=$work/source.flac
    sox -n -r 11025 -b 16 -c 1 "$src" synth 5 sine 200-2000 vol 0.5
    sox -n -r 11025 -b 16 -c 1 "$work/voice.wav" synth 3 sine 600-300 vol 0.5
    lame --quiet -b 32 "$work/voice.wav" "$work/voice.mp3"
else
    sox -n -r 11025 -b 16 -c 1 "$src" synth 5 sine 200-2000 vol 0.5
fi
src_sum=$(sha256sum <"$src")

printf 'RandomPlacement\nNoGrabServer\nTitleFont "%s"\nMenuFont "%s"\nIconFont "%s"\n' \
    "-misc-fixed-bold-r-normal--13-*-*-*-*-*-iso10646-1" \
    "-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso10646-1" \
    "-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso10646-1" >"$work/twmrc"
twm -f "$work/twmrc" >/dev/null 2>&1 &
pids+=($!)

# Settings and the file dialogs' memory stay in the scratch folder.
# Placed and sized from the start by the toolkit's -geometry option: a window the test moved
# after it appeared may not yet know where it is when the first clicks arrive.
args=(-geometry 1000x740+0+0)
# A program beside an empty folder keeps its settings there: a copy of its own makes this run
# a first session, whatever runs before it left beside the build's.
if [[ $mode == firsthour ]]; then
    mkdir "$work/bin"
    cp "$app" "$work/bin/sorvane"
    app=$work/bin/sorvane
fi
# The sound output: "default" into a file, as the tests route ALSA.
tone=$work/tone.raw
printf 'pcm.!default {\n    type file\n    slave.pcm { type null }\n    file "%s"\n    format "raw"\n}\n' \
    "$tone" >"$work/asound.conf"
start_app() {
    ALSA_CONFIG_PATH=$work/asound.conf HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data "$app" "$@" >>"$work/app.log" 2>&1 &
    app_pid=$!
    pids+=($app_pid)
    watched=$app_pid
}
# The program's windows named Sorvane: the frame (1000 pixels wide) and its message boxes.
titled_windows() { xdotool search --onlyvisible --pid "$app_pid" --name '^Sorvane$' 2>/dev/null; }
width_of() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p'; }
frame_window() { for w in $(titled_windows); do [[ $(width_of "$w") -ge 900 ]] && echo "$w"; done; return 0; }
box_window() { for w in $(titled_windows); do [[ $(width_of "$w") -lt 900 ]] && echo "$w"; done; return 0; }
frame_shown() { [[ -n $(frame_window) ]]; }
box_shown() { [[ -n $(box_window) ]]; }
[[ $mode == argument || $mode == recovery || $mode == mix || $mode == firsthour ]] && args+=("$src")
start_app "${args[@]}"
wait_for "the frame window" frame_shown
frame=$(frame_window | head -1)

# File > Open, the file's path typed into the dialog; or the file given on the command line.
open_by_dialog() {
    if (( by_keys )); then frame_key ctrl+o; else
        open_menu f
        key o
    fi
    # The toolkit's dialog, titled in Japanese by its translation.
    wait_for "the open dialog" window_named '^開く$'
    xdotool type --delay 20 "$1"
    key Return
    wait_for "the open dialog to close" no_window_named '^開く$'
}
find_view() {
    wait_for "the document's view" bash -c "import -window $frame '$work/open.png' && python3 '$here/locate_view.py' '$work/open.png'"
    read -r ox oy < <(python3 "$here/locate_view.py" "$work/open.png")
}
# Drags a selection on the first lane from view x From to To, in its waveform band.
select_on_lane() {
    shot "$work/start.png"
    point "$(x_at "$1")" $((lane + 10)) mousedown 1
    for x in $(seq $(($1 + 20)) 20 "$2") "$2"; do move_to "$(x_at "$x")" $((lane + 10)); done
    xdotool mouseup 1
    wait_for "the selection" changed_since "$work/start.png" "$(($2 - $1 - 10))x60+$(x_at $(($1 + 5)))+$((lane + 5))"
}
if [[ $mode == formats ]]; then
    # The MP3's second second copied, its window closed (nothing changed, nothing asked).
    open_by_dialog "$work/voice.mp3"
    find_view
    lane=$((oy + 100))
    x_at() { echo $((ox + $1)); }
    xdotool windowactivate --sync "$frame" 2>/dev/null || xdotool windowfocus --sync "$frame"
    wait_for "the frame alone" frame_alone
    select_on_lane 100 200
    frame_key ctrl+c
    frame_key ctrl+w
    wait_for "the MP3's window to close" bash -c "import -window $frame '$work/closed.png' && ! python3 '$here/locate_view.py' '$work/closed.png'"
fi
[[ $mode == argument || $mode == recovery || $mode == mix || $mode == firsthour ]] || open_by_dialog "$src"
find_view
lane=$((oy + 100)) # the first lane lies under the 100-pixel overview; 0.01 s a pixel
x_at() { echo $((ox + $1)); }
view="500x70+$ox+$lane" # the first lane, 0 s to 5 s
# The closed dialog left the focus nowhere; the frame takes it back before the mouse works in it.
xdotool windowactivate --sync "$frame" 2>/dev/null || xdotool windowfocus --sync "$frame"
# The name box's completion list goes with the dialog.
wait_for "the frame alone" frame_alone

if [[ $mode == firsthour ]]; then
    rest() { move_to "$(x_at 600)" $((lane + 200)); }
    # Undo brings back the selection the cut ran with: 1 s to 2 s selected, cut, a click at
    # 3 s that leaves a cursor only, then undo; inside the range the lane shows inverted again.
    shot "$work/start.png"
    point "$(x_at 100)" $((lane + 10)) mousedown 1
    for x in 120 150 180 200; do move_to "$(x_at $x)" $((lane + 10)); done
    xdotool mouseup 1
    inside="80x60+$(x_at 110)+$((lane + 5))"
    wait_for "the selection" changed_since "$work/start.png" "$inside"
    shot "$work/selected.png"
    frame_key ctrl+x
    wait_for "the cut" changed_since "$work/selected.png" "$view"
    shot "$work/cut.png"
    point "$(x_at 300)" $((lane + 10)) click 1
    wait_for "the cursor at 3 s" changed_since "$work/cut.png" "1x60+$(x_at 299)+$((lane + 5))"
    frame_key ctrl+z
    wait_for "undo to bring back the selection" same_as "$work/selected.png" "$inside"

    # The options: the time format as hours to milliseconds, and the test button's tone.
    rest
    ruler="500x15+$ox+$((oy + 85))"
    shot "$work/seconds.png"
    open_menu e
    choose o
    wait_for "the options dialog" window_named '^オプション$'
    options=$(window_named '^オプション$' | head -1)
    # The time format's box, then its second choice from the list.
    xdotool mousemove --window "$options" 168 298 click 1
    wait_for "the time formats' list" menus_open 1
    key Down
    choose Return
    # The test button: half a second of tone, 16-bit stereo, whole in the file.
    xdotool mousemove --window "$options" 309 250 click 1
    wait_for "the test tone" bash -c "[[ \$(stat -c %s '$tone' 2>/dev/null) -eq 88200 ]]"
    xdotool mousemove --window "$options" 392 328 click 1
    wait_for "the options dialog to close" no_window_named '^オプション$'
    xdotool windowactivate --sync "$frame" 2>/dev/null || xdotool windowfocus --sync "$frame"
    wait_for "the ruler in the new format" changed_since "$work/seconds.png" "$ruler"
    settings=$(find "$work" -name sorvane.ini | head -1)
    [[ -n $settings ]] || fail "no settings file"
    iconv -f SHIFT_JIS -t UTF-8 "$settings" | tr -d '\r' | grep -qx '時間表示=1' ||
        fail "the settings file does not keep the time format"

    # Kept as a project, closed, its source moved away.
    frame_key ctrl+s
    wait_for "the project's save dialog" window_named '^名前を付けて保存$'
    xdotool type --delay 20 "$work/take.sorvane"
    key Return
    wait_for "the save dialog to close" no_window_named '名前を付けて保存'
    wait_for "the project" test -s "$work/take.sorvane"
    closed() { import -window "$frame" "$work/closed.png" && ! python3 "$here/locate_view.py" "$work/closed.png"; }
    frame_key ctrl+w
    wait_for "the document to close" closed
    mkdir "$work/moved"
    mv "$src" "$work/moved/source.wav"

    # The recent files of this first session: the project, which asks for its source.
    open_menu f
    key r
    wait_for "the recent files" menus_open 2
    choose 1
    wait_for "the missing source's box" box_shown
    box=$(box_window | head -1)
    xdotool windowfocus --sync "$box" 2>/dev/null || true
    key alt+l
    wait_for "the source's dialog" window_named '^開く$'
    xdotool type --delay 20 "$work/moved/source.wav"
    key Return
    wait_for "the source's dialog to close" no_window_named '^開く$'
    find_view
    # The new place is a change to the project: closing asks, and Yes keeps it there.
    frame_key ctrl+w
    wait_for "the close question" box_shown
    box=$(box_window | head -1)
    xdotool windowfocus --sync "$box" 2>/dev/null || true
    key y
    wait_for "the document to close" closed
    grep -q "$work/moved/source.wav" "$work/take.sorvane" ||
        fail "the project does not keep the source's new place"
    # Opened again from the recent files, it asks nothing.
    open_menu f
    key r
    wait_for "the recent files" menus_open 2
    choose 1
    find_view
    box_shown && fail "the project asked for its source again"
    frame_key ctrl+q
    for _ in $(seq 300); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app_pid" 2>/dev/null && fail "the program did not quit"
    wait "$app_pid" || fail "the program exited with status $?"
    echo "end to end (firsthour): selection undone, time format, device test, recent files, moved source kept"
    exit 0
fi

if [[ $mode == formats ]]; then
    # 1 s to 2 s of the FLAC deleted; the MP3's second pasted at the end, now 4 s.
    select_on_lane 100 200
    shot "$work/selected.png"
    frame_key Delete
    wait_for "the delete" changed_since "$work/selected.png" "$view"
    shot "$work/deleted.png"
    point "$(x_at 400)" $((lane + 10)) click 1
    wait_for "the cursor at 4 s" changed_since "$work/deleted.png" "1x60+$(x_at 399)+$((lane + 5))"
    shot "$work/clicked.png"
    frame_key ctrl+v
    wait_for "the paste" changed_since "$work/clicked.png" "$view"
elif [[ $mode == mix ]]; then
    # 0.4 s to 2 s of the first lane, copied with its key.
    shot "$work/start.png"
    point "$(x_at 40)" $((lane + 10)) mousedown 1
    for x in 80 120 160 200; do move_to "$(x_at $x)" $((lane + 10)); done
    xdotool mouseup 1
    wait_for "the selection" changed_since "$work/start.png" "150x60+$(x_at 45)+$((lane + 5))"
    frame_key ctrl+c
    # The second lane alone at 0.8 s, and the paste there.
    lane2=$((lane + 70))
    shot "$work/copied.png"
    point "$(x_at 80)" $((lane2 + 10)) click 1
    wait_for "the cursor on the second lane" changed_since "$work/copied.png" "1x60+$(x_at 79)+$((lane2 + 5))"
    shot "$work/clicked.png"
    frame_key ctrl+v
    wait_for "the paste" changed_since "$work/clicked.png" "200x60+$(x_at 81)+$((lane2 + 5))"
else
# Select 1 s to 2 s on the first lane, in its waveform band, and cut.
shot "$work/start.png"
point "$(x_at 100)" $((lane + 10)) mousedown 1
for x in 120 150 180 200; do move_to "$(x_at $x)" $((lane + 10)); done
xdotool mouseup 1
# The selection shows inverted, left of the mouse line.
wait_for "the selection" changed_since "$work/start.png" "90x60+$(x_at 105)+$((lane + 5))"
shot "$work/selected.png"
if (( by_keys )); then frame_key ctrl+x; else
    open_menu e
    choose k
fi
wait_for "the cut" changed_since "$work/selected.png" "$view"
# Click at 3 s: the cursor's mark shows beside the mouse line. Then paste with insert.
shot "$work/cut.png"
point "$(x_at 300)" $((lane + 10)) click 1
wait_for "the cursor at 3 s" changed_since "$work/cut.png" "1x60+$(x_at 299)+$((lane + 5))"
shot "$work/clicked.png"
if (( by_keys )); then frame_key ctrl+v; else
    open_menu e
    key p
    wait_for "the paste submenu" menus_open 2
    choose i
fi
wait_for "the paste" changed_since "$work/clicked.png" "$view"

if [[ $mode == recovery ]]; then
    # Killed as a crash would end it, with the paste done; started again, it offers the work
    # back, and Return takes the offer.
    kill -9 "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    start_app -geometry 1000x740+0+0
    wait_for "the recovery question" box_shown
    box=$(box_window | head -1)
    xdotool windowfocus --sync "$box" 2>/dev/null || true
    key Return
    wait_for "the frame window" frame_shown
    frame=$(frame_window | head -1)
    wait_for "the question to close" bash -c "! xdotool search --onlyvisible --pid $app_pid --name '^Sorvane\$' | grep -vx $frame"
    find_view
    xdotool windowactivate --sync "$frame" 2>/dev/null || xdotool windowfocus --sync "$frame"
fi

# The mouse rests away from the lane for each picture: its line is drawn where it is.
rest() { move_to "$(x_at 600)" $((lane + 200)); }
area="140x70+$ox+$lane" # 0 s to 1.4 s of the first lane
if [[ $mode != recovery ]]; then
rest
shot "$work/before.png"
# A volume ramp from 0.5 s to 1.5 s, dragged down in the lane's volume band.
point "$(x_at 50)" $((lane + 40)) mousedown 1
for x in 70 100 130 150; do move_to "$(x_at $x)" $((lane + 40 + (x - 50) / 5)); done
xdotool mouseup 1
rest
wait_for "the volume ramp to change the lane" changed_since "$work/before.png" "$area" 20
# Undo and Clear share the menu's U, so the key only moves between them; Undo is the first
# item, which the menu opened from the keyboard has chosen already.
if (( by_keys )); then frame_key ctrl+z; else
    open_menu e
    choose Return
fi
# Undo brings back the selection the drag ran with, its range; a click back at 3 s leaves the
# lane as it was before the drag.
wait_for "undo to select the ramp's range" changed_since "$work/before.png" "$area" 20
point "$(x_at 300)" $((lane + 10)) click 1
rest
wait_for "undo to bring the lane back" same_as "$work/before.png" "$area"
fi

# Ctrl+wheel over the lane zooms in around the pointer, and back out to the same picture.
move_to "$(x_at 200)" $((lane + 10))
shot "$work/unzoomed.png"
xdotool keydown ctrl click 4 keyup ctrl
wait_for "the zoom in" changed_since "$work/unzoomed.png" "$view"
xdotool keydown ctrl click 5 keyup ctrl
wait_for "the zoom back out" same_as "$work/unzoomed.png" "$view"
rest

fi

saved=$work/saved.wav
[[ $mode == formats ]] && saved=$work/saved.flac
shown_windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | wc -l; }
if [[ $mode == argument ]]; then
    # Closing asks whether to save; Yes cannot write over the source, so the save dialog
    # comes at once, with no failure before it.
    frame_key ctrl+w
    wait_for "the close question" bash -c "[[ \$(xdotool search --onlyvisible --pid $app_pid | wc -l) -eq 2 ]]"
    key y
    wait_for "the save dialog" window_named '^名前を付けて保存$'
    [[ $(shown_windows) -eq 2 ]] || fail "a box came with the save dialog"
else
    # File > Save as, a new name typed into the dialog.
    if (( by_keys )); then frame_key ctrl+shift+s; else
        open_menu f
        key s
    fi
    wait_for "the save dialog" window_named '^名前を付けて保存$'
fi
xdotool type --delay 20 "$saved"
key Return
wait_for "the save dialog to close" no_window_named '名前を付けて保存'
wait_for "the saved file" test -s "$saved"

# Close the document (saved, it asks nothing), then the frame.
[[ $mode == argument ]] || frame_key ctrl+w
wait_for "the document to close" bash -c "import -window $frame '$work/closed.png' && ! python3 '$here/locate_view.py' '$work/closed.png'"
if (( by_keys )); then frame_key ctrl+q; else
    open_menu f
    key x
fi
for _ in $(seq 300); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not quit"
wait "$app_pid" || fail "the program exited with status $?"

if [[ $mode == formats ]]; then
    # A FLAC file: sox's edit of the FLAC for its first 4 s, bit for bit; then the MP3's
    # second as ffmpeg decodes it, within the step that two decoders' rounding may differ by.
    [[ $(file -b --mime-type "$saved") == audio/flac ]] || fail "the saved file is no FLAC file"
    [[ $(soxi -s "$saved") -eq 55125 ]] || fail "the saved file has $(soxi -s "$saved") samples, not 55125"
    [[ $(soxi -r "$saved") -eq 11025 && $(soxi -c "$saved") -eq 1 && $(soxi -b "$saved") -eq 16 ]] ||
        fail "the saved file's format differs from the source's"
    sox "$src" "$work/p1.wav" trim 0s =11025s
    sox "$src" "$work/p2.wav" trim 22050s =55125s
    sox "$work/p1.wav" "$work/p2.wav" -t raw "$work/expected.raw"
    sox "$saved" -t raw "$work/saved.raw"
    head -c 88200 "$work/saved.raw" | cmp -s - "$work/expected.raw" ||
        fail "the FLAC's edit differs from sox's"
    ffmpeg -loglevel error -i "$work/voice.mp3" -f s16le "$work/voice.raw"
    python3 - "$work/saved.raw" "$work/voice.raw" <<'PY' || fail "the pasted MP3 second differs from ffmpeg's decoding"
import struct, sys
saved = open(sys.argv[1], "rb").read()[88200:]
voice = open(sys.argv[2], "rb").read()[22050:44100]
a = struct.unpack("<%dh" % (len(saved) // 2), saved)
b = struct.unpack("<%dh" % (len(voice) // 2), voice)
sys.exit(0 if len(a) == len(b) == 11025 and max(abs(x - y) for x, y in zip(a, b)) <= 1 else 1)
PY
    [[ $(sha256sum <"$src") == "$src_sum" ]] || fail "the source file changed"
    echo "end to end (formats): an MP3 and a FLAC opened, edited, saved as FLAC and checked"
    exit 0
fi
if [[ $mode == mix ]]; then
    # sox's mix of the two tracks: the source, and its 0.4 s to 2 s after 0.8 s of silence.
    # Without dither (-D), which would change the silence and the sums by a step here and there.
    sox -D "$src" "$work/track2.wav" trim 8820s =44100s pad 17640s
    sox -D -m -v 1 "$src" -v 1 "$work/track2.wav" "$work/expected.wav" 2>/dev/null
    [[ $(soxi -s "$saved") -eq 66150 ]] || fail "the saved mix has $(soxi -s "$saved") frames, not 66150"
    sox "$saved" -t raw "$work/saved.raw"
    sox "$work/expected.wav" -t raw "$work/expected.raw"
    cmp "$work/saved.raw" "$work/expected.raw" >&2 || fail "the saved mix differs from sox's mix of the two tracks"
    [[ $(sha256sum <"$src") == "$src_sum" ]] || fail "the source file changed"
    echo "end to end (mix): copied, pasted onto silence inside a block, saved and checked"
    exit 0
fi

# The same edit made from the source with sox: 0-1 s, 2-4 s, 1-2 s (pasted), 4-5 s.
piece() { sox "$src" "$work/piece$1.wav" trim "${2}s" "=${3}s"; }
piece 1 0 11025
piece 2 22050 44100
piece 3 11025 22050
piece 4 44100 55125
sox "$work"/piece{1,2,3,4}.wav "$work/expected.wav"
[[ $(soxi -s "$saved") -eq 55125 ]] || fail "the saved file has $(soxi -s "$saved") samples, not 55125"
[[ $(soxi -r "$saved") -eq 11025 && $(soxi -c "$saved") -eq 1 && $(soxi -b "$saved") -eq 16 ]] ||
    fail "the saved file's format differs from the source's"
sox "$saved" -t raw "$work/saved.raw"
sox "$work/expected.wav" -t raw "$work/expected.raw"
cmp -s "$work/saved.raw" "$work/expected.raw" || fail "the saved samples differ from the edit made with sox"
[[ $(sha256sum <"$src") == "$src_sum" ]] || fail "the source file changed"
if [[ $mode == recovery ]]; then
    echo "end to end ($mode): opened, cut, pasted, killed, recovered, saved and checked"
else
    echo "end to end ($mode): opened, cut, pasted, ramped, undone, saved and checked"
fi
