#!/usr/bin/env bash
# The sandbox says what it is, and a termination request ends a transfer cleanly: the client's
# window is titled as the sandbox, the demo member signs in and syncs a file, then a download from
# the server, slowed by the service, is under way when the client gets SIGTERM (what a logout or a
# shutdown sends). The client ends with exit code 0, no partial file stays and the local file
# keeps its bytes.
# Usage: sandbox_termination.sh DEVSERVICE SANDBOX WORK_DIR
set -uo pipefail
devservice=$1
sandbox=$2
work=$3
source "$(dirname "$0")/virtual_display.sh"
source "$(dirname "$0")/private_session.sh"
start_private_session
timeout=120
service_pid=
client_pid=

cleanup() {
    [[ -n $client_pid ]] && kill "$client_pid" 2>/dev/null
    [[ -n $service_pid ]] && kill "$service_pid" 2>/dev/null
    stop_virtual_display
}
trap cleanup EXIT

service_dir="$work/service"
client_dir="$work/client"
activity="$client_dir/logs/activity.log"

listening_line() { grep -m 1 '^listening on https://sandbox.dovetrail.test:[0-9]*$' "$work/service.out"; }
service_ready() { listening_line >/dev/null || ended "$service_pid"; }
# The client's main window, the one at least 900 wide.
main_window() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$client_pid" 2>/dev/null); do
        local WINDOW X Y WIDTH HEIGHT SCREEN
        eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" && ((WIDTH >= 900)) && { echo "$id"; return; }
    done
}
window_shown() { [[ -n $(main_window) ]]; }
group_folder() {
    find "$client_dir/home/Documents/Dovetrail/groups" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | head -n 1
}
signed_in() { [[ -n $(group_folder) ]]; }
logged() { grep -qF "$1" "$activity" 2>/dev/null; }
parts() { find "$folder/.dovetrail" -name '*.part' 2>/dev/null; }
part_present() { [[ -n $(parts) ]]; }

start_virtual_display "$work" || fail "no virtual display"
"$devservice" --data-dir "$service_dir" --port 0 --download-pause 500 >"$work/service.out" 2>"$work/service.log" &
service_pid=$!
wait_for "the service to listen" "$timeout" service_ready || fail "the service did not start"
line=$(listening_line)
port=${line##*:}

"$sandbox" --port "$port" --ca-file "$service_dir/ca.pem" --data-dir "$client_dir" >"$work/client.log" 2>&1 &
client_pid=$!
wait_for "the main window" "$timeout" window_shown || fail "the window did not appear"
window=$(main_window)
title=$(xdotool getwindowname "$window")
echo "title: $title"
[[ $title == "Dovetrail ("*")" ]] || fail "the window is not titled as the sandbox: $title"

echo "== sign in as demo and sync a file"
xdotool windowfocus --sync "$window" || fail "cannot focus the window"
xdotool type --delay 20 demo
xdotool key Tab
xdotool type --delay 20 demo1234
xdotool key Return
wait_for "the group's folder" "$timeout" signed_in || fail "the sign-in did not reach the group's folder"
folder=$(group_folder)
local_file="$folder/termination-e2e.txt"
# Large enough that its download goes to a partial file on the disk.
{ printf 'placed by the end-to-end test %s\n' "$RANDOM"; head -c 1048576 /dev/urandom; } >"$local_file"
for attempt in 1 2 3 4 5 6; do
    xdotool key F5
    wait_for "the upload" 30 logged "비동기 업로드 완료" && break
    ((attempt < 6)) || fail "the file was not uploaded"
done
before=$(sha256sum "$local_file" | cut -d ' ' -f 1)

echo "== SIGTERM during a download"
# "서버 기준 내려받기", the third button under the folder's figures in the window's first layout.
xdotool mousemove --window "$window" 579 630 click 1
wait_for "the download to start" 30 logged "서버 기준 내려받기 시작" || fail "the click did not start a download"
wait_for "a file in flight" "$timeout" part_present || fail "no download in flight"
kill -TERM "$client_pid"
wait_for "the client to end" "$timeout" ended "$client_pid" || fail "the client did not end"
wait "$client_pid"
status=$?
client_pid=
((status == 0)) || fail "exit code $status after SIGTERM, expected 0"
[[ -z $(parts) ]] || fail "a partial file stayed: $(parts)"
[[ $(sha256sum "$local_file" | cut -d ' ' -f 1) == "$before" ]] || fail "the local file changed"

kill -TERM "$service_pid"
wait_for "the service to end" "$timeout" ended "$service_pid" || fail "the service did not stop"
service_pid=
echo "sandbox termination: all passed"
