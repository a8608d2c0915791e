#!/usr/bin/env bash
# What a person sees after working in the sandbox client on a virtual display. A click on a group
# in the group tree leaves the keyboard focus in the tree: Space pressed then does not sign the
# member out. A download's closing line stays the folder's status line: the rescan that its own
# writes and the timer cause, finding nothing new, leaves the status line as it is.
# Usage: sandbox_focus_and_status.sh DEVSERVICE SANDBOX X11_PROBE WORK_DIR
set -uo pipefail
devservice=$1
sandbox=$2
probe=$3
work=$4
source "$(dirname "$0")/sandbox_session.sh"
fixed_text signed_in signedIn
fixed_text download_started downloadStarted
fixed_text download_done downloadDone
fixed_text count_suffix countSuffix
fixed_text scan_done scanDone
fixed_text scan_file_count scanFileCount
fixed_text sync_done syncDone
fixed_text signed_out signedOut
fixed_text watch_started watchStarted

lines_with() { grep -cF "$1" "$activity" 2>/dev/null; }
logged_more() { (($(lines_with "$1") > $2)); }
# The folder page's status line, under the folder's path at the right of the panel's header.
status_pixels() { "$probe" pixels "$window" "$status_x" "$status_y" "$status_width" "$status_height"; }
status_settled() {
    local first second
    first=$(status_pixels) && second=$(status_pixels) && [[ $first == "$second" ]] && shown_status=$first
}
status_is_not() { status_settled && [[ $shown_status != "$1" ]]; }

start_virtual_display "$work" || fail "no virtual display"

echo "== the reference service and the sandbox client, signed in as demo"
start_reference_service
start_sandbox_client
sign_in_as_demo
# The sign-in's closing line: the operation that also prepared the group has ended.
wait_for "the sign-in to end" "$timeout" logged "$signed_in" || fail "the sign-in did not end"
status_x=560 status_y=466 status_width=575 status_height=22

echo "== a download's closing line stays the status line"
# "서버 기준 내려받기", the third button under the folder's figures in the window's first layout. The
# selected group's server folder holds a file the local folder lacks, so the download writes it.
wait_for "the status line to settle" 30 status_settled || fail "cannot read the status line"
before=$shown_status
# The button is disabled while another operation runs, as it would be for a person, who clicks again.
for attempt in 1 2 3 4; do
    xdotool mousemove --window "$window" 622 645 click 1
    wait_for "the download to start" 30 logged "$download_started" && break
    ((attempt < 4)) || fail "the click did not start a download"
done
wait_for "the download to end" "$timeout" logged_more "$download_done""1$count_suffix" 0 ||
    fail "the download did not write the group's file"
wait_for "the closing line on screen" 30 status_is_not "$before" || fail "the status line did not change"
closing=$shown_status
# A rescan after the download (the timer's, or one the written file caused) logs its count aside;
# it must not take the line.
rescanned_after_download() {
    awk -v done="$download_done""1$count_suffix" 'index($0, done) { seen = 1 } seen' "$activity" |
        grep -qF "$scan_done""1$scan_file_count"
}
wait_for "a rescan after the download" "$timeout" rescanned_after_download || fail "no rescan followed the download"
# Watched a few seconds more: the line drawn anew would show there.
status_moved() { status_settled && [[ $shown_status != "$closing" ]]; }
if wait_for "the status line to change" 5 status_moved 2>/dev/null; then
    "$probe" snapshot "$window" "$work/replaced.ppm"
    fail "a rescan replaced the download's closing line"
fi

echo "== a click in the group tree, then Space"
groups_prepared() { (($(find "$client_dir/home/Documents/Dovetrail/groups" -mindepth 1 -maxdepth 1 -type d | wc -l) >= 2)); }
# "Design", the second row of the group tree under the "Shared" section button.
xdotool mousemove --window "$window" 96 249 click 1
wait_for "the chosen group's folder" "$timeout" groups_prepared || fail "the click did not choose the group"
xdotool key space
# Sync now (F5) only works signed in: its closing line shows the member is still signed in after
# Space. It is skipped while another operation runs, as it would be for a person, who presses again.
for attempt in 1 2 3 4 5 6; do
    xdotool key F5
    wait_for "a sync" 30 logged_more "$sync_done" 0 && break
    ((attempt < 6)) || fail "Sync now did not run after Space: $(tail -n 5 "$activity")"
done
(($(lines_with "$signed_out") == 0)) || fail "Space signed the member out"
# Space pressed the focused row: the group is chosen again and its folder watched anew.
design_watched() { (($(lines_with "$watch_started$client_dir/home/Documents/Dovetrail/groups/group_") >= 3)); }
wait_for "Space to choose the row again" "$timeout" design_watched || fail "Space did not reach the group tree"

echo "== closing"
close_sandbox_client
echo "sandbox focus and status line: all passed"
