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
source "$(dirname "$0")/sandbox_session.sh"
fixed_text watch_upload_done watchUploadDone
fixed_text download_started downloadStarted

parts() { find "$folder/.dovetrail" -name '*.part' 2>/dev/null; }
part_present() { [[ -n $(parts) ]]; }

start_virtual_display "$work" || fail "no virtual display"
start_reference_service --download-pause 500
start_sandbox_client
title=$(xdotool getwindowname "$window")
echo "title: $title"
[[ $title == "Dovetrail ("*")" ]] || fail "the window is not titled as the sandbox: $title"

echo "== sign in as demo and sync a file"
sign_in_as_demo
local_file="$folder/termination-e2e.txt"
# Large enough that its download goes to a partial file on the disk.
{ printf 'placed by the end-to-end test %s\n' "$RANDOM"; head -c 1048576 /dev/urandom; } >"$local_file"
for attempt in 1 2 3 4 5 6; do
    xdotool key F5
    wait_for "the upload" 30 logged "$watch_upload_done" && break
    ((attempt < 6)) || fail "the file was not uploaded"
done
before=$(sha256sum "$local_file" | cut -d ' ' -f 1)

echo "== SIGTERM during a download"
# "서버 기준 내려받기", the third button under the folder's figures in the window's first layout.
xdotool mousemove --window "$window" 579 630 click 1
wait_for "the download to start" 30 logged "$download_started" || fail "the click did not start a download"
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
