#!/usr/bin/env bash
# Starts the real program under a virtual X display and checks its windows from outside, with
# the ordinary X tools, as a user would see them:
#   1. the clock widget "Время" sits at the bottom centre of the screen at 302 x 40, with a
#      scheme name longer than the widget is wide, so that no text of the day can move it;
#   2. the side panel "Информационная панель" rests at the left edge with 8 pixels on screen;
#   3. a second copy is refused with its message "Информация" while the first keeps running,
#      and the second copy ends by itself once that message is closed with its button;
#   4. without a compositor (plain Xvfb) the widget stands on a solid dark background under its
#      white text; with one (xcompmgr, where installed) it turns translucent again;
#   5. without a tray, a right click on the side panel opens the menu, and so does one on the
#      widget, whose last item "Выход" ends the program.
# The reference school server runs beside it on free loopback ports. The program stays in local
# mode (the template's default), so it does not connect to the server.
# A screenshot of every step goes to the output folder.
#
# Usage: test_display.sh <app folder> <server binary> <server sample folder> <output folder>

set -euo pipefail

if [[ $# -ne 4 ]]; then
    echo "usage: $0 <app folder> <server binary> <server sample folder> <output folder>" >&2
    exit 2
fi
APP_DIR=$1
SERVER_BIN=$2
SAMPLE_DIR=$3
OUT_DIR=$4

readonly SCREEN_W=1280 SCREEN_H=800
readonly WIDGET_TITLE='Время' PANEL_TITLE='Информационная панель' MESSAGE_TITLE='Информация'
readonly SERVER_USER=uchitel SERVER_PASSWORD=display-test-password
# The files of a program folder; the settings database data.bcs is left out on purpose, the
# program makes its own from the template.
readonly PROGRAM_FILES=(urokomer data.000 urokomer.ini logo.ico sound music local)

export LC_ALL=C.UTF-8

WORK=''
STARTED_PIDS=()
SHOT_NUMBER=0

say() { echo "display-test: $*"; }

source "$(dirname "${BASH_SOURCE[0]}")/process_helpers.sh"
trap cleanup EXIT

# What a person needs to see why a step failed: the windows on the display, a screenshot and
# the last lines every started program wrote.
fail() {
    echo "FAIL: $*" >&2
    if [[ -n ${DISPLAY:-} ]] && xdpyinfo >/dev/null 2>&1; then
        echo "--- windows on the display:" >&2
        xwininfo -root -children >&2 || true
        import -window root "$OUT_DIR/failure.png" 2>/dev/null && echo "--- screenshot: $OUT_DIR/failure.png" >&2
    fi
    print_logs
    exit 1
}

# The exit status of an ended child.
exit_status_of() {
    local status=0
    wait "$1" || status=$?
    echo "$status"
}

screenshot() {
    SHOT_NUMBER=$((SHOT_NUMBER + 1))
    local file
    file=$(printf '%s/%02d-%s.png' "$OUT_DIR" "$SHOT_NUMBER" "$1")
    import -window root "$file" || fail "could not take the screenshot $file"
    say "screenshot $file"
}

# The ids of the viewable windows of a process whose title matches `title` whole (--all: the
# process and the title, not either).
windows_of() {
    local pid=$1 title=$2
    xdotool search --all --onlyvisible --pid "$pid" --name "^${title}\$" 2>/dev/null || true
}

# One viewable window of the process with that title; its id in WINDOW.
WINDOW=''
one_window_of() {
    local ids
    ids=$(windows_of "$1" "$2")
    [[ -n $ids && $(wc -l <<<"$ids") -eq 1 ]] || return 1
    WINDOW=$ids
}

# "x y width height override-redirect" of a window: the absolute place of its top-left corner.
geometry_of() {
    xwininfo -id "$1" | awk '
        /Absolute upper-left X:/ { x = $NF }
        /Absolute upper-left Y:/ { y = $NF }
        /^ *Width:/ { w = $NF }
        /^ *Height:/ { h = $NF }
        /Override Redirect State:/ { o = $NF }
        END { print x, y, w, h, o }'
}

has_geometry() {
    local actual
    actual=$(geometry_of "$1" 2>/dev/null | cut -d' ' -f1-4) || return 1
    [[ $actual == "$2" ]]
}

# All viewable top-level windows, one id a line, sorted.
viewable_windows() {
    xwininfo -root -children | awk '/^ +0x/ { print $1 }' | while read -r id; do
        if xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
            echo "$id"
        fi
    done | sort
}

# How many colours a part of the screen shows: 1 means nothing was drawn there.
colours_in() {
    import -window root -crop "$1" +repage png:- | convert png:- -format '%k' info:
}

# The colour of one pixel of the screen as RRGGBB.
pixel_at() {
    import -window root -crop "1x1+$1+$2" +repage png:- | convert png:- -format '%[hex:u.p{0,0}]' info: | cut -c1-6
}
pixel_is() { [[ $(pixel_at "$1" "$2") == "$3" ]]; }

# The id of a window that opened since `before` (a list of viewable windows): an
# override-redirect window of the first copy, as a menu is. In MENU.
MENU=''
menu_opened() {
    local id
    for id in $(comm -13 <(echo "$before") <(viewable_windows)); do
        read -r _ _ _ _ override < <(geometry_of "$id")
        if [[ $override == yes ]] && [[ $(xprop -id "$id" _NET_WM_PID 2>/dev/null) == *" = $FIRST_PID" ]]; then
            MENU=$id
            return 0
        fi
    done
    return 1
}

start_program() {
    local name=$1
    (cd "$PROGRAM_DIR" && exec env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY \
        QT_QPA_PLATFORM=xcb DISPLAY="$DISPLAY" \
        XDG_RUNTIME_DIR="$WORK/runtime" XDG_CONFIG_HOME="$WORK/config" \
        XDG_DATA_HOME="$WORK/data" XDG_CACHE_HOME="$WORK/cache" \
        DBUS_SESSION_BUS_ADDRESS=disabled: \
        ./urokomer) >"$WORK/$name.log" 2>&1 &
    STARTED_PIDS+=($!)
    LAST_PID=$!
}

# ---------------------------------------------------------------------------------------------
for tool in Xvfb xdotool xwininfo xprop xdpyinfo xsetroot import convert; do
    command -v "$tool" >/dev/null || fail "$tool is missing; install it with: apt-get install -y" \
        "--no-install-recommends xdotool x11-utils x11-xserver-utils imagemagick xvfb"
done
[[ -x $APP_DIR/urokomer ]] || fail "no program in the app folder $APP_DIR"
[[ -x $SERVER_BIN ]] || fail "no server program $SERVER_BIN"
[[ -d $SAMPLE_DIR/zvonok ]] || fail "no server sample folder $SAMPLE_DIR"

mkdir -p "$OUT_DIR"
rm -f "$OUT_DIR"/*.png
WORK=$(mktemp -d "${TMPDIR:-/tmp}/urokomer-display.XXXXXX")
mkdir -m 700 "$WORK/runtime"
mkdir "$WORK/config" "$WORK/data" "$WORK/cache"

# The virtual display: Xvfb picks a free display number and writes it once it accepts clients.
# -noreset keeps the root colour when the last client goes away.
Xvfb -displayfd 3 -screen 0 "${SCREEN_W}x${SCREEN_H}x24" -nolisten tcp -noreset \
    3>"$WORK/display-number" >"$WORK/xvfb.log" 2>&1 &
STARTED_PIDS+=($!)
XVFB_PID=$!
display_number_written() { [[ -s $WORK/display-number ]] || { is_running "$XVFB_PID" || fail "Xvfb ended"; false; }; }
wait_until 10 "Xvfb reports its display number" display_number_written
DISPLAY=":$(tr -d '[:space:]' <"$WORK/display-number")"
export DISPLAY
display_answers() { xdpyinfo >/dev/null 2>&1; }
wait_until 5 "the display $DISPLAY answers" display_answers
dimensions=$(xdpyinfo | awk '/dimensions:/ { print $2 }')
[[ $dimensions == "${SCREEN_W}x${SCREEN_H}" ]] || fail "the screen is $dimensions, not ${SCREEN_W}x${SCREEN_H}"
readonly ROOT_COLOUR=3A6B8C
xsetroot -solid "#$ROOT_COLOUR"
say "virtual display $DISPLAY, ${dimensions}"

# The reference school server on free loopback ports, serving the sample folder.
"$SERVER_BIN" --folder "$SAMPLE_DIR" --listen 127.0.0.1 --tcp-port 0 --http-port 0 \
    --user "$SERVER_USER" --password "$SERVER_PASSWORD" >"$WORK/server.out" 2>"$WORK/server.log" &
STARTED_PIDS+=($!)
SERVER_PID=$!
ports_reported() {
    is_running "$SERVER_PID" || fail "the school server ended: $(cat "$WORK/server.log")"
    grep -q '^tcp-port [0-9]' "$WORK/server.out" && grep -q '^http-port [0-9]' "$WORK/server.out"
}
wait_until 10 "the school server reports its ports" ports_reported
TCP_PORT=$(awk '/^tcp-port/ { print $2 }' "$WORK/server.out")
HTTP_PORT=$(awk '/^http-port/ { print $2 }' "$WORK/server.out")
# Its greeting is the one the program would get: the HTTP port and the credentials.
exec 4<>"/dev/tcp/127.0.0.1/$TCP_PORT" || fail "cannot connect to the school server's TCP port $TCP_PORT"
printf 'conecZvon\r\n' >&4
greeting=''
IFS= read -r -t 5 -d '' greeting <&4 || true
exec 4>&-
expected_greeting="conec\$${HTTP_PORT}\$\$\$\$\$\$\$${SERVER_USER}\$${SERVER_PASSWORD}\$\$"
[[ $greeting == "$expected_greeting" ]] || fail "the school server greets with '$greeting', not '$expected_greeting'"
say "school server: tcp-port $TCP_PORT, http-port $HTTP_PORT"

# A throw-away program folder, so that the run never touches the app folder's settings.
PROGRAM_DIR=$WORK/program
mkdir "$PROGRAM_DIR"
for item in "${PROGRAM_FILES[@]}"; do
    [[ -e $APP_DIR/$item ]] || fail "the app folder $APP_DIR has no $item"
    cp -R "$APP_DIR/$item" "$PROGRAM_DIR/"
done
# The first scheme gets a name far wider than the widget, so the widget's text is too long at
# every moment of the day: its place and size must not depend on the text or on the time.
readonly LONG_SCHEME='Расписание звонков для длинного названия схемы'
iconv -f UTF-8 -t WINDOWS-1251 <<<"$LONG_SCHEME" >/dev/null || fail "iconv cannot write windows-1251"
cp "$PROGRAM_DIR/local/Основное расписание.ini" "$PROGRAM_DIR/local/$LONG_SCHEME.ini"
iconv -f WINDOWS-1251 -t UTF-8 "$PROGRAM_DIR/local/spisok.ini" |
    awk -v name="$LONG_SCHEME" '{ print } /^---\r?$/ && ++dashes == 2 { printf "%s\r\n", name }' |
    iconv -f UTF-8 -t WINDOWS-1251 >"$WORK/spisok.ini" && mv "$WORK/spisok.ini" "$PROGRAM_DIR/local/spisok.ini"

# --- 1. The clock widget at the bottom centre ------------------------------------------------
start_program first
FIRST_PID=$LAST_PID
widget_of_first() { is_running "$FIRST_PID" || fail "the program ended at start"; one_window_of "$FIRST_PID" "$WIDGET_TITLE"; }
wait_until 15 "the widget window \"$WIDGET_TITLE\" is shown" widget_of_first
widget_x=$(((SCREEN_W + 1) / 2 - 151)) # the halves of 1280 and 302 are whole
widget_y=$((SCREEN_H - 40))
expected_widget="$widget_x $widget_y 302 40"
widget_placed() { widget_of_first && has_geometry "$WINDOW" "$expected_widget"; }
# The placement runs once a second; give it three.
wait_until 3 "the widget sits at x y width height = $expected_widget" widget_placed
say "widget $WINDOW at $expected_widget"
[[ $(colours_in "302x40+${widget_x}+${widget_y}") -gt 1 ]] || fail "the widget shows nothing (one colour)"

# --- 2. The side panel at rest at the left edge ----------------------------------------------
expected_panel="-97 $((SCREEN_H / 2 - 170)) 105 300"
panel_at_rest() { one_window_of "$FIRST_PID" "$PANEL_TITLE" && has_geometry "$WINDOW" "$expected_panel"; }
wait_until 3 "the side panel \"$PANEL_TITLE\" rests at x y width height = $expected_panel" panel_at_rest
say "side panel $WINDOW at $expected_panel: 8 pixels on screen"
[[ $(colours_in "8x300+0+$((SCREEN_H / 2 - 170))") -gt 1 ]] || fail "the side panel's 8 pixels show nothing"
# Nothing else of the first copy is on screen: no message, no settings, no timetable.
[[ -z $(windows_of "$FIRST_PID" "$MESSAGE_TITLE") ]] || fail "the first copy shows a message at start"
screenshot started

# --- 3. A second copy is refused -------------------------------------------------------------
start_program second
SECOND_PID=$LAST_PID
message_of_second() { is_running "$SECOND_PID" || fail "the second copy ended before showing its message"; one_window_of "$SECOND_PID" "$MESSAGE_TITLE"; }
wait_until 15 "the second copy shows its message \"$MESSAGE_TITLE\"" message_of_second
MESSAGE_WINDOW=$WINDOW
read -r mx my mw mh _ < <(geometry_of "$MESSAGE_WINDOW")
[[ "$mw $mh" == "237 142" ]] || fail "the message window is ${mw}x${mh}, not 237x142"
[[ $(colours_in "${mw}x${mh}+${mx}+${my}") -gt 1 ]] || fail "the message window shows nothing"
say "second copy $SECOND_PID shows its message $MESSAGE_WINDOW at $mx $my"
# The second copy loads nothing and shows nothing else; the first copy goes on as it was.
[[ -z $(windows_of "$SECOND_PID" "$WIDGET_TITLE") ]] || fail "the second copy shows a widget"
[[ -z $(windows_of "$SECOND_PID" "$PANEL_TITLE") ]] || fail "the second copy shows a side panel"
is_running "$FIRST_PID" || fail "the first copy ended when the second started"
widget_placed || fail "the first copy's widget is no longer at $expected_widget"
[[ -z $(windows_of "$FIRST_PID" "$MESSAGE_TITLE") ]] || fail "the first copy shows a message too"
screenshot second-copy-refused

# Close the message with its button "Понятно" (a real click, 68..168 x 106..134 in the window).
xdotool mousemove $((mx + 118)) $((my + 120)) click 1
wait_until 5 "the second copy ends after its message was closed" has_ended "$SECOND_PID"
second_status=$(exit_status_of "$SECOND_PID")
[[ $second_status == 0 ]] || fail "the second copy ended with status $second_status"
say "second copy ended with status 0"
is_running "$FIRST_PID" || fail "the first copy ended together with the second"
no_message_left() { [[ -z $(xdotool search --onlyvisible --name "^${MESSAGE_TITLE}\$" 2>/dev/null || true) ]]; }
wait_until 3 "the message window is gone" no_message_left
widget_placed || fail "the first copy's widget is no longer at $expected_widget"
screenshot second-copy-ended

# --- 4. A solid background without a compositor, translucency with one -----------------------
# The widget's top-left corner lies beside its arrow and its text: there the background shows.
readonly SOLID_UNDER_WHITE=2D2D2D
pixel_is "$widget_x" "$widget_y" "$SOLID_UNDER_WHITE" ||
    fail "without a compositor the widget's background is $(pixel_at "$widget_x" "$widget_y"), not the solid $SOLID_UNDER_WHITE"
say "no compositor: the widget stands on solid #$SOLID_UNDER_WHITE under its white text"
if command -v xcompmgr >/dev/null; then
    xcompmgr >"$WORK/xcompmgr.log" 2>&1 &
    STARTED_PIDS+=($!)
    COMPOSITOR_PID=$!
    # The program looks for a compositor once a second. Translucent, the widget's corner shows
    # the desktop as the compositor draws it (its own grey: the root has no background picture).
    shows_the_desktop() { pixel_is "$widget_x" "$widget_y" "$(pixel_at $((widget_x - 10)) "$widget_y")"; }
    wait_until 5 "with xcompmgr the widget is translucent (its corner shows the desktop beside it)" shows_the_desktop
    say "xcompmgr: the widget is translucent again"
    screenshot with-compositor
    kill -TERM "$COMPOSITOR_PID"
    wait "$COMPOSITOR_PID" 2>/dev/null || true
    wait_until 5 "after xcompmgr ended the widget stands on solid #$SOLID_UNDER_WHITE again" \
        pixel_is "$widget_x" "$widget_y" "$SOLID_UNDER_WHITE"
else
    say "xcompmgr is not installed: the compositor half of this step is left out"
fi

# --- 5. Without a tray: the menu on a right click on the panel, then on the widget ----------
before=$(viewable_windows)
xdotool mousemove 3 $((SCREEN_H / 2)) click 3
wait_until 3 "a right click on the side panel opens the menu (no tray on this display)" menu_opened
say "menu $MENU opened from the side panel"
screenshot menu-from-panel
xdotool key Escape
menu_closed() { ! viewable_windows | grep -qx "$MENU"; }
wait_until 3 "the menu closes on Escape" menu_closed
# Let the panel slide back before the widget is clicked.
wait_until 5 "the side panel is back at rest" panel_at_rest

before=$(viewable_windows)
xdotool mousemove $((widget_x + 151)) $((widget_y + 20)) click 3
wait_until 3 "a right click on the widget opens the menu (a new override-redirect window)" menu_opened
read -r menu_x menu_y menu_w menu_h _ < <(geometry_of "$MENU")
say "menu $MENU at $menu_x $menu_y, ${menu_w}x${menu_h}"
((menu_x >= 0 && menu_y >= 0 && menu_x + menu_w <= SCREEN_W && menu_y + menu_h <= SCREEN_H)) ||
    fail "the menu is not wholly on screen: $menu_x $menu_y ${menu_w}x${menu_h}"
# Four items, none of them a giant: a menu of four ordinary lines.
((menu_h >= 4 * 16 && menu_h <= 4 * 40)) || fail "the menu is $menu_h high, not four items"
screenshot menu-open

# "Выход" is the last of the four items: the middle of the lowest quarter.
xdotool mousemove $((menu_x + menu_w / 2)) $((menu_y + menu_h * 7 / 8))
sleep 0.2 # let the menu highlight the item under the pointer before the click
xdotool click 1
wait_until 5 "the program ends through the menu's last item \"Выход\"" has_ended "$FIRST_PID"
first_status=$(exit_status_of "$FIRST_PID")
[[ $first_status == 0 ]] || fail "the program ended with status $first_status"
no_program_window() { [[ -z $(windows_of "$FIRST_PID" '.*') ]]; }
wait_until 3 "the program's windows are gone" no_program_window
screenshot after-exit
is_running "$SERVER_PID" || fail "the school server ended during the run"

say "PASS: widget, side panel, second copy and menu exit checked; screenshots in $OUT_DIR"
