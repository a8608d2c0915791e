# Shared by the sandbox's end-to-end scripts: a private session, the reference service and the
# sandbox client on a virtual display, and the demo member's sign-in. They set $work,
# $devservice and $sandbox (and $probe to close the window) first.
source "$(dirname "${BASH_SOURCE[0]}")/virtual_display.sh"
source "$(dirname "${BASH_SOURCE[0]}")/private_session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/fixed_texts.sh"
start_private_session
timeout=120

service_pid=
client_pid=
service_dir="$work/service"
client_dir="$work/client"
state="$service_dir/state.json"
activity="$client_dir/logs/activity.log"

stop_sandbox() {
    [[ -n $client_pid ]] && kill "$client_pid" 2>/dev/null
    [[ -n $service_pid ]] && kill "$service_pid" 2>/dev/null
    stop_virtual_display
}
trap stop_sandbox EXIT

listening_line() { grep -m 1 '^listening on https://sandbox.dovetrail.test:[0-9]*$' "$work/service.out"; }
service_ready() { listening_line >/dev/null || ended "$service_pid"; }
main_window() { main_window_of "$client_pid"; }
window_shown() { [[ -n $(main_window) ]]; }
group_folder() {
    find "$client_dir/home/Documents/Dovetrail/groups" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | head -n 1
}
signed_in() { [[ -n $(group_folder) ]]; }
logged() { grep -qF "$1" "$activity" 2>/dev/null; }

# Starts the service on a fresh data directory and a free port (its options given) and sets $port.
start_reference_service() {
    "$devservice" --data-dir "$service_dir" --port 0 "$@" >"$work/service.out" 2>"$work/service.log" &
    service_pid=$!
    wait_for "the service to listen" "$timeout" service_ready || fail "the service did not start"
    running "$service_pid" || fail "the service ended"
    local line
    line=$(listening_line)
    port=${line##*:}
    echo "$line"
}

# Starts the client against the service and sets $window to its main window.
start_sandbox_client() {
    "$sandbox" --port "$port" --ca-file "$service_dir/ca.pem" --data-dir "$client_dir" >"$work/client.log" 2>&1 &
    client_pid=$!
    wait_for "the main window" "$timeout" window_shown || fail "the window did not appear"
    window=$(main_window)
}

# Signs the demo member in by keyboard and sets $folder to the group's local folder.
sign_in_as_demo() {
    # Without a window manager the window gets the keyboard only when given it; the login ID
    # field is the first field of the sign-in form, so it has the focus.
    xdotool windowfocus --sync "$window" || fail "cannot focus the window"
    xdotool type --delay 20 demo
    xdotool key Tab
    xdotool type --delay 20 demo1234
    xdotool key Return
    wait_for "the group's folder" "$timeout" signed_in || fail "the sign-in did not reach the group's folder"
    folder=$(group_folder)
}

# Ends the client through the window manager's close request; it must exit with code 0.
close_sandbox_client() {
    "$probe" close "$window"
    wait_for "the client to end" "$timeout" ended "$client_pid" || fail "the client did not end"
    wait "$client_pid"
    local status=$?
    client_pid=
    ((status == 0)) || fail "the client's exit code $status"
}
