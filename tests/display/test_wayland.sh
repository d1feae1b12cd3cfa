#!/usr/bin/env bash
# Starts the real program in a Wayland session, as a school's desktop would run it: a headless
# Weston with XWayland, WAYLAND_DISPLAY and DISPLAY both set and no QT_QPA_PLATFORM. Checks
# that the program runs its windows on XWayland, and that the clock widget "Время" stands at
# the bottom centre and the side panel "Информационная панель" at the left edge, both as X
# places them and as the compositor shows them (its own screenshots, kept in the output folder).
# Ends with status 77 (skipped) and the reason when Weston, XWayland or the tools are missing.
#
# Usage: test_wayland.sh <app folder> <output folder>

set -euo pipefail

if [[ $# -ne 2 ]]; then
    echo "usage: $0 <app folder> <output folder>" >&2
    exit 2
fi
APP_DIR=$1
OUT_DIR=$2

readonly SCREEN_W=1280 SCREEN_H=800
readonly WIDGET_TITLE='Время' PANEL_TITLE='Информационная панель'
readonly PROGRAM_FILES=(urokomer data.000 urokomer.ini logo.ico sound music local)
readonly SKIPPED=77

export LC_ALL=C.UTF-8

WORK=''
STARTED_PIDS=()

say() { echo "wayland-test: $*"; }

source "$(dirname "${BASH_SOURCE[0]}")/process_helpers.sh"
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [[ -n ${SHOT:-} && -s $SHOT ]]; then
        cp "$SHOT" "$OUT_DIR/failure.png" && echo "--- screenshot: $OUT_DIR/failure.png" >&2
    fi
    print_logs
    exit 1
}

skip() {
    echo "SKIP: $*"
    exit "$SKIPPED"
}

# --- what the test needs ---------------------------------------------------------------------
for tool in weston Xwayland weston-screenshooter xdotool xwininfo convert compare; do
    command -v "$tool" >/dev/null || skip "$tool is missing (apt-get install weston xwayland xdotool x11-utils imagemagick)"
done
[[ -x $APP_DIR/urokomer ]] || fail "no program in the app folder $APP_DIR"

mkdir -p "$OUT_DIR"
rm -f "$OUT_DIR"/*.png
WORK=$(mktemp -d "${TMPDIR:-/tmp}/urokomer-wayland.XXXXXX")
mkdir -m 700 "$WORK/runtime"
mkdir "$WORK/config" "$WORK/data" "$WORK/cache" "$WORK/shots"
readonly SOCKET=urokomer-test-$$

# --- the compositor: Weston without a screen, drawing in memory, with XWayland ---------------
# --debug lets its screenshot client take pictures of what it shows.
(cd "$WORK" && exec env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$WORK/runtime" \
    weston --backend=headless-backend.so --use-pixman --xwayland --debug --socket="$SOCKET" \
    --width="$SCREEN_W" --height="$SCREEN_H" --idle-time=0 --log="$WORK/weston.log") >/dev/null 2>&1 &
STARTED_PIDS+=($!)
WESTON_PID=$!
xwayland_display_known() {
    is_running "$WESTON_PID" || fail "weston ended at start"
    grep -q 'xserver listening on display :[0-9]' "$WORK/weston.log" 2>/dev/null
}
wait_until 15 "Weston reports its XWayland display" xwayland_display_known
X_DISPLAY=$(grep -o 'xserver listening on display :[0-9]*' "$WORK/weston.log" | head -n 1 | grep -o ':[0-9]*$')
say "weston on wayland socket $SOCKET, XWayland on display $X_DISPLAY"

SHOT=''
# A picture of what the compositor shows, in SHOT.
take_shot() {
    rm -f "$WORK"/shots/*.png
    (cd "$WORK/shots" && timeout 10 env XDG_RUNTIME_DIR="$WORK/runtime" WAYLAND_DISPLAY="$SOCKET" \
        weston-screenshooter) >>"$WORK/screenshooter.log" 2>&1 || return 1
    SHOT=$(ls "$WORK"/shots/*.png 2>/dev/null | head -n 1)
    [[ -n $SHOT ]]
}
keep_shot() {
    cp "$SHOT" "$OUT_DIR/$1.png"
    say "screenshot $OUT_DIR/$1.png"
}
# How many pixels of a region differ between two pictures.
pixels_changed() {
    local before=$1 after=$2 region=$3
    convert "$before" -crop "$region" +repage "$WORK/before-crop.png"
    convert "$after" -crop "$region" +repage "$WORK/after-crop.png"
    # compare ends with status 1 when the pictures differ: that is an answer, not a failure.
    { compare -metric AE "$WORK/before-crop.png" "$WORK/after-crop.png" null: 2>&1 || true; } |
        awk 'NR == 1 { printf "%d\n", $1 }'
}

# The desktop shell draws its patterned background a moment after the start and fades it
# in; the desktop is ready once two pictures in a row show the same, not a black screen.
background_drawn() {
    take_shot || return 1
    local previous=$WORK/previous.png
    local drawn=false
    if [[ -s $previous ]] && (($(pixels_changed "$previous" "$SHOT" "${SCREEN_W}x$((SCREEN_H - 40))+0+40") == 0)) &&
        (($(convert "$SHOT" -crop "300x40+0+$((SCREEN_H - 40))" +repage -format '%k' info:) > 1)); then
        drawn=true
    fi
    cp "$SHOT" "$previous"
    $drawn
}
wait_until 15 "the compositor shows its desktop background" background_drawn
cp "$SHOT" "$WORK/desktop.png"
keep_shot 01-desktop

# --- the program, in a Wayland session without a chosen platform -----------------------------
PROGRAM_DIR=$WORK/program
mkdir "$PROGRAM_DIR"
for item in "${PROGRAM_FILES[@]}"; do
    [[ -e $APP_DIR/$item ]] || fail "the app folder $APP_DIR has no $item"
    cp -R "$APP_DIR/$item" "$PROGRAM_DIR/"
done
(cd "$PROGRAM_DIR" && exec env -u QT_QPA_PLATFORM \
    WAYLAND_DISPLAY="$SOCKET" DISPLAY="$X_DISPLAY" XDG_SESSION_TYPE=wayland \
    XDG_RUNTIME_DIR="$WORK/runtime" XDG_CONFIG_HOME="$WORK/config" \
    XDG_DATA_HOME="$WORK/data" XDG_CACHE_HOME="$WORK/cache" \
    DBUS_SESSION_BUS_ADDRESS=disabled: \
    ./urokomer) >"$WORK/program.log" 2>&1 &
STARTED_PIDS+=($!)
PROGRAM_PID=$!

WINDOW=''
# The program's windows are X windows of XWayland: on Wayland itself there would be none.
x_window_of_program() {
    is_running "$PROGRAM_PID" || fail "the program ended at start"
    local ids
    ids=$(DISPLAY=$X_DISPLAY xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --name "^$1\$" 2>/dev/null || true)
    [[ -n $ids && $(wc -l <<<"$ids") -eq 1 ]] || return 1
    WINDOW=$ids
}
geometry_is() {
    local actual
    actual=$(DISPLAY=$X_DISPLAY xwininfo -id "$1" 2>/dev/null | awk '
        /Absolute upper-left X:/ { x = $NF }
        /Absolute upper-left Y:/ { y = $NF }
        /^ *Width:/ { w = $NF }
        /^ *Height:/ { h = $NF }
        END { print x, y, w, h }') || return 1
    [[ $actual == "$2" ]]
}

widget_x=$((SCREEN_W / 2 - 151))
widget_y=$((SCREEN_H - 40))
expected_widget="$widget_x $widget_y 302 40"
panel_y=$((SCREEN_H / 2 - 170))
expected_panel="-97 $panel_y 105 300"

widget_shown() { x_window_of_program "$WIDGET_TITLE"; }
wait_until 20 "the widget \"$WIDGET_TITLE\" is an X window on XWayland" widget_shown
widget_placed() { x_window_of_program "$WIDGET_TITLE" && geometry_is "$WINDOW" "$expected_widget"; }
wait_until 3 "the widget sits at x y width height = $expected_widget" widget_placed
say "widget $WINDOW at $expected_widget on XWayland"
panel_placed() { x_window_of_program "$PANEL_TITLE" && geometry_is "$WINDOW" "$expected_panel"; }
wait_until 3 "the side panel rests at x y width height = $expected_panel" panel_placed
say "side panel $WINDOW at $expected_panel on XWayland"

# What the compositor shows: the widget's text at the bottom centre and the panel's 8 pixels
# at the left edge, where the bare desktop was before. Elsewhere along the bottom and the left
# edge nothing changed.
readonly WIDGET_REGION="302x40+${widget_x}+${widget_y}" PANEL_REGION="8x300+0+${panel_y}"
readonly LEFT_OF_WIDGET="300x40+0+${widget_y}" BELOW_PANEL="8x200+0+$((panel_y + 320))"
shown_in_place() {
    take_shot || return 1
    (($(pixels_changed "$WORK/desktop.png" "$SHOT" "$WIDGET_REGION") > 100)) &&
        (($(pixels_changed "$WORK/desktop.png" "$SHOT" "$PANEL_REGION") > 100))
}
wait_until 10 "the compositor shows the widget at the bottom centre and the panel at the left edge" shown_in_place
changed=$(pixels_changed "$WORK/desktop.png" "$SHOT" "$LEFT_OF_WIDGET")
((changed == 0)) ||
    fail "the compositor shows something left of the widget's place ($changed pixels changed)"
(($(pixels_changed "$WORK/desktop.png" "$SHOT" "$BELOW_PANEL") == 0)) ||
    fail "the compositor shows something below the panel's place"
keep_shot 02-widget-and-panel
is_running "$PROGRAM_PID" || fail "the program ended"

say "PASS: on Wayland the program runs on XWayland, widget at the bottom centre, panel at the left edge; screenshots in $OUT_DIR"
