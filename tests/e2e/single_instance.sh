#!/usr/bin/env bash
# One dovetrail_desktop per user on a virtual display with a tray host: a second start brings
# the running window back from the tray and ends with exit code 0; of two starts at the same
# moment exactly one stays; the socket left by a killed instance does not stop the next start.
# Usage: single_instance.sh PROGRAM X11_PROBE WORK_DIR
set -uo pipefail
program=$1
probe=$2
work=$3
source "$(dirname "$0")/virtual_display.sh"
source "$(dirname "$0")/private_session.sh"
start_private_session
timeout=120
# The programs started here and not yet reaped: only these are ended at the exit.
declare -A live=()
trayer_pid=

cleanup() {
    local pid
    for pid in "${!live[@]}"; do
        kill "$pid" 2>/dev/null
    done
    [[ -n $trayer_pid ]] && kill "$trayer_pid" 2>/dev/null
    stop_virtual_display
}
trap cleanup EXIT

window_shown() { [[ -n $(main_window_of "$1") ]]; }
window_hidden() { [[ -z $(main_window_of "$1") ]]; }

# Starts the program in the background; its pid is in $started.
start_program() {
    "$program" >"$work/$1.log" 2>&1 &
    started=$!
    live[$started]=1
}
# Waits for a started program to end and checks its exit code.
expect_exit() {
    local pid=$1 expected=$2
    wait_for "program $pid to end" "$timeout" eval "! running $pid" || fail "program $pid did not end"
    wait "$pid"
    local status=$?
    unset "live[$pid]"
    ((status == expected)) || fail "program $pid ended with exit code $status, expected $expected"
}
stop_program() {
    kill "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    unset "live[$1]"
}

start_virtual_display "$work" || fail "no virtual display"
trayer --edge bottom --align right --widthtype request --height 32 >"$work/trayer.log" 2>&1 &
trayer_pid=$!
wait_for "the tray host" "$timeout" "$probe" tray-present || fail "trayer did not start"

echo "== a second start brings the first back from the tray"
start_program first
first=$started
wait_for "the main window" "$timeout" window_shown "$first" || fail "the window did not appear"
"$probe" close "$(main_window_of "$first")"
wait_for "the window to hide" "$timeout" window_hidden "$first" || fail "closing did not hide the window into the tray"
start_program second
expect_exit "$started" 0
wait_for "the window to return" "$timeout" window_shown "$first" || fail "the second start did not bring the window back"
running "$first" || fail "the first instance ended"
stop_program "$first"

echo "== two starts at the same moment"
start_program race-a
a=$started
start_program race-b
b=$started
one_ended() { ! running "$a" || ! running "$b"; }
wait_for "one of the two to stand down" "$timeout" one_ended || fail "both starts keep running"
if running "$a"; then winner=$a loser=$b; else winner=$b loser=$a; fi
expect_exit "$loser" 0
wait_for "the winner's window" "$timeout" window_shown "$winner" || fail "the remaining instance shows no window"
running "$winner" || fail "neither start kept running"
stop_program "$winner"

echo "== the socket of a killed instance"
start_program killed
killed=$started
wait_for "the main window" "$timeout" window_shown "$killed" || fail "the window did not appear"
kill -KILL "$killed"
wait "$killed" 2>/dev/null
unset "live[$killed]"
socket="$XDG_RUNTIME_DIR/dovetrail-desktop-$(id -u)"
[[ -S $socket ]] || fail "the killed instance left no socket at $socket to take over"
start_program after-kill
wait_for "the main window" "$timeout" window_shown "$started" || fail "a stale socket stopped the start"
after=$started
start_program after-kill-second
expect_exit "$started" 0
running "$after" || fail "the instance that took the socket over ended"
stop_program "$after"

echo "single instance: all passed"
