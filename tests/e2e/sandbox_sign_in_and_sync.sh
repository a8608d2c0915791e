#!/usr/bin/env bash
# The sandbox as a person uses it: the reference service starts on a fresh data directory and a
# free port, the sandbox client opens on a virtual display, the demo member signs in by keyboard,
# a file put into the group's local folder goes to the service with "Sync now" (F5), and the
# service's state on disk then holds it, uploaded by the demo member, with the same bytes. Then a
# download from the server, slowed by the service, is stopped with Escape while a file is in
# flight: no partial file stays, the local file keeps its bytes, and the stop is logged.
# Usage: sandbox_sign_in_and_sync.sh DEVSERVICE SANDBOX X11_PROBE WORK_DIR
set -uo pipefail
devservice=$1
sandbox=$2
probe=$3
work=$4
source "$(dirname "$0")/sandbox_session.sh"
fixed_text download_started downloadStarted
fixed_text download_done downloadDone

# The service's state names the file with the local file's digest, and holds those bytes.
file_on_service() {
    local digest
    digest=$(sha256sum "$local_file" | cut -d ' ' -f 1)
    grep -q "\"relative_path\": \"sandbox-e2e.txt\"" "$state" && grep -q "\"sha256\": \"$digest\"" "$state" &&
        cmp -s "$local_file" "$service_dir/files/$digest"
}

start_virtual_display "$work" || fail "no virtual display"

echo "== the reference service"
start_reference_service --download-pause 500
[[ -f $service_dir/ca.pem && -f $state ]] || fail "no CA or state in the data directory"

echo "== the sandbox client"
start_sandbox_client

echo "== sign in as demo"
sign_in_as_demo
echo "group folder: $folder"

echo "== sync a new file"
local_file="$folder/sandbox-e2e.txt"
# Large enough that its download goes to a partial file on the disk rather than staying in memory.
{ printf 'placed by the end-to-end test %s\n' "$RANDOM"; head -c 1048576 /dev/urandom; } >"$local_file"
# Sync now is skipped while another operation runs, as it would be for a person, who presses again.
for attempt in 1 2 3 4 5 6; do
    xdotool key F5
    wait_for "the file on the service" 30 file_on_service && break
    ((attempt < 6)) || fail "the file did not reach the service"
done
demo_id=$(grep -B 2 '"login_id": "demo"' "$state" | grep -o '"id": [0-9]*' | grep -o '[0-9]*')
grep -A 8 '"relative_path": "sandbox-e2e.txt"' "$state" | grep -q "\"uploader_member_id\": $demo_id" ||
    fail "the file's uploader is not the demo member ($demo_id)"

echo "== download from the server, stopped midway"
parts() { find "$folder/.dovetrail" -name '*.part' 2>/dev/null; }
part_present() { [[ -n $(parts) ]]; }
no_part() { [[ -z $(parts) ]]; }
before=$(sha256sum "$local_file" | cut -d ' ' -f 1)
# "서버 기준 내려받기", the third button under the folder's figures in the window's first layout.
xdotool mousemove --window "$window" 579 630 click 1
wait_for "the download to start" 30 logged "$download_started" || fail "the click did not start a download"
# Each file comes in ten pieces half a second apart: the large one is still arriving when its
# partial file appears.
wait_for "a file in flight" "$timeout" part_present || fail "no download in flight"
xdotool key Escape
wait_for "the stop" "$timeout" logged "내려받기 중지: 받은 파일은 그대로 두고 남은 파일은 받지 않았습니다." ||
    fail "the stop was not logged"
wait_for "the partial file to go" "$timeout" no_part || fail "a partial file stayed: $(parts)"
logged "$download_done" && fail "the stopped download logged its completion"
[[ $(sha256sum "$local_file" | cut -d ' ' -f 1) == "$before" ]] || fail "the local file changed"

echo "== closing"
close_sandbox_client
kill -TERM "$service_pid"
wait_for "the service to end" "$timeout" ended "$service_pid" || fail "the service did not stop"
wait "$service_pid"
status=$?
service_pid=
((status == 0)) || fail "the service's exit code $status"

echo "sandbox sign-in and sync: all passed"
