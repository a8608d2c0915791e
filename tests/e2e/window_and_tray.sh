#!/usr/bin/env bash
# The real dovetrail_desktop on a virtual display, driven with xdotool as a person would:
# with a tray host (trayer) its window appears at its start size, closing (by the title bar's
# button or the system close command) hides it while the program lives, the tray icon brings it back, and the tray menu's exit command ends it with
# exit code 0; the first close to the tray, and only the first, shows a tray message; SIGTERM and
# SIGINT end the program with exit code 0 as the tray's exit does; without a tray host, closing
# the window ends the program; without a display it ends with exit code 1.
# Usage: window_and_tray.sh PROGRAM X11_PROBE WORK_DIR
set -uo pipefail
program=$1
probe=$2
work=$3
source "$(dirname "$0")/virtual_display.sh"
source "$(dirname "$0")/private_session.sh"
start_private_session
timeout=120
program_pid=
trayer_pid=

cleanup() {
    [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null
    [[ -n $trayer_pid ]] && kill "$trayer_pid" 2>/dev/null
    stop_virtual_display
}
trap cleanup EXIT

# Running and not yet a zombie.
program_running() { running "$program_pid"; }
program_ended() { ! program_running; }

# The program's visible windows, one "id x y width height" line each: the main window, the
# tray icon's window while embedded in the tray host, and the tray menu while open.
program_windows() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null); do
        local WINDOW X Y WIDTH HEIGHT SCREEN
        eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" && echo "$id $X $Y $WIDTH $HEIGHT"
    done
}
main_window() { program_windows | awk '$4 >= 900 { print $1; exit }'; }
tray_icon_window() { program_windows | awk '$4 < 100 && $5 < 100 { print $1; exit }'; }
# A window besides the main window and the icon: the tray menu, or a tray message.
other_windows() { program_windows | awk -v icon="$tray_icon" -v main="$window" '$1 != icon && $1 != main { print $1 }'; }
menu_window() { other_windows | head -n 1; }
message_shown() { [[ -n $(other_windows) ]]; }
message_gone() { [[ -z $(other_windows) ]]; }
window_shown() { [[ -n $(main_window) ]]; }
window_hidden() { [[ -z $(main_window) ]]; }
tray_icon_shown() { [[ -n $(tray_icon_window) ]]; }
tray_icon_kept() { program_windows | awk -v icon="$tray_icon" '$1 == icon { found = 1 } END { exit !found }'; }
menu_open() { [[ -n $(menu_window) ]]; }
menu_closed() { [[ -z $(menu_window) ]]; }
no_tray_host() { ! "$probe" tray-present; }

start_program() {
    "$program" >"$work/$1.log" 2>&1 &
    program_pid=$!
}

# Waits for the program to end and checks its exit code.
expect_exit() {
    local expected=$1
    wait_for "the program to end" "$timeout" program_ended || fail "the program did not end"
    wait "$program_pid"
    local status=$?
    program_pid=
    ((status == expected)) || fail "exit code $status, expected $expected"
}

start_virtual_display "$work" || fail "no virtual display"

echo "== with a tray host"
trayer --edge bottom --align right --widthtype request --height 32 >"$work/trayer.log" 2>&1 &
trayer_pid=$!
wait_for "the tray host" "$timeout" "$probe" tray-present || fail "trayer did not start"

start_program with-tray
wait_for "the main window" "$timeout" window_shown || fail "the window did not appear"
window=$(main_window)
geometry=$(xdotool getwindowgeometry "$window")
echo "$geometry"
[[ $geometry == *"Geometry: 1180x760"* ]] || fail "window geometry: $geometry"
[[ $geometry == *"Position: 370,160"* ]] || fail "window not centred on the 1920x1080 screen: $geometry"
[[ $("$probe" min-size "$window") == 980x640 ]] || fail "minimum size: $("$probe" min-size "$window")"
[[ $("$probe" icon-sizes "$window") == "16 32 48 256" ]] || fail "icons: $("$probe" icon-sizes "$window")"
[[ $("$probe" decorations "$window") == none ]] || fail "the window asks for a system frame"

wait_for "the tray icon" "$timeout" tray_icon_shown || fail "no tray icon"
tray_icon=$(tray_icon_window)

open_menu() {
    xdotool mousemove --window "$tray_icon" 8 8 click 3
    wait_for "the tray menu" "$timeout" menu_open || fail "the tray menu did not open"
    menu=$(menu_window)
    # Only the menu: no tray message came with the close before it.
    (($(other_windows | wc -l) == 1)) || fail "more windows than the menu: $(other_windows)"
    local WINDOW X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$menu")"
    menu_x=$X menu_y=$Y menu_width=$WIDTH menu_height=$HEIGHT
    # The menu opens at the pointer, moved only as far as the screen's edge requires.
    eval "$(xdotool getmouselocation --shell)"
    ((X >= menu_x - 2 && X <= menu_x + menu_width + 2 && Y >= menu_y - 2 && Y <= menu_y + menu_height + 2)) ||
        fail "menu at $menu_x,$menu_y ${menu_width}x$menu_height, pointer at $X,$Y"
}
# The menu's first item is "열기", its last "종료".
choose_open() { xdotool mousemove --window "$menu" $((menu_width / 2)) 8 click 1; }
choose_exit() { xdotool mousemove --window "$menu" $((menu_width / 2)) $((menu_height - 8)) click 1; }

# The title bar's own close button (the right-most, 46 wide, in the 36-high bar inside the
# 1-wide border) hides the window; the program and the tray icon stay.
xdotool mousemove --window "$window" $((1180 - 1 - 23)) $((1 + 18)) click 1
wait_for "the window to hide" "$timeout" window_hidden || fail "the title bar's close button did not hide the window"
program_running || fail "closing ended the program"
tray_icon_kept || fail "the tray icon went away"
# The first close tells, in a tray message, that the program keeps running there; it goes by itself.
wait_for "the tray message" "$timeout" message_shown || fail "no tray message on the first close to the tray"
wait_for "the tray message to go" "$timeout" message_gone || fail "the tray message stayed"

# A single left click does nothing: the menu opened after it shows that the click was handled.
xdotool mousemove --window "$tray_icon" 8 8 click 1
open_menu
window_hidden || fail "a single click on the tray icon showed the window"
# Escape closes the menu without effect.
xdotool key Escape
wait_for "the menu to close" "$timeout" menu_closed || fail "Escape did not close the menu"
window_hidden || fail "Escape in the menu showed the window"

# A double click brings the window back. On a loaded machine the two clicks can arrive further
# apart than the double-click interval, as they can for a person, who then clicks again.
for attempt in 1 2 3; do
    xdotool mousemove --window "$tray_icon" 8 8 click --repeat 2 --delay 40 1
    wait_for "the window to return" 30 window_shown && break
    ((attempt < 3)) || fail "a double click did not bring the window back"
done
[[ $(main_window) == "$window" ]] || fail "another window came back"

# The system close command (what Alt+F4 and the system menu send) hides it too, and "열기"
# brings it back.
"$probe" close "$window"
wait_for "the window to hide" "$timeout" window_hidden || fail "closing did not hide the window"
open_menu
choose_open
wait_for "the window to return" "$timeout" window_shown || fail "the menu's open command did not show the window"

# "종료" ends the program with exit code 0, also while the window is hidden.
"$probe" close "$window"
wait_for "the window to hide" "$timeout" window_hidden || fail "closing did not hide the window"
open_menu
choose_exit
expect_exit 0

echo "== termination signals"
# SIGTERM (a logout, a shutdown) and SIGINT end the program as the tray's exit does, shown or hidden.
start_program sigterm
wait_for "the main window" "$timeout" window_shown || fail "the window did not appear"
kill -TERM "$program_pid"
expect_exit 0
start_program sigint
wait_for "the main window" "$timeout" window_shown || fail "the window did not appear"
window=$(main_window)
"$probe" close "$window"
wait_for "the window to hide" "$timeout" window_hidden || fail "closing did not hide the window"
kill -INT "$program_pid"
expect_exit 0

echo "== without a tray host"
kill "$trayer_pid"
wait "$trayer_pid" 2>/dev/null
trayer_pid=
wait_for "the tray host to go" "$timeout" no_tray_host || fail "trayer did not end"
start_program without-tray
wait_for "the main window" "$timeout" window_shown || fail "the window did not appear"
window=$(main_window)
xdotool mousemove --window "$window" $((1180 - 1 - 23)) $((1 + 18)) click 1
expect_exit 0

echo "== without a display"
number=9000
while [[ -e /tmp/.X11-unix/X$number || -e /tmp/.X$number-lock ]]; do
    number=$((number + 1))
done
DISPLAY=":$number" start_program without-display
expect_exit 1

echo "window and tray: all passed"
