# Shell helpers for tests that need an X display: a private Xvfb, and waiting for conditions.
# Sourced by the end-to-end and Wine test scripts.

# Polls a command until it succeeds; fails the test after the time-out (seconds).
wait_for() {
    local what=$1 timeout=$2
    shift 2
    local deadline=$((SECONDS + timeout))
    until "$@"; do
        if ((SECONDS >= deadline)); then
            echo "FAILED: timed out after ${timeout}s waiting for $what" >&2
            return 1
        fi
        sleep 0.1
    done
}

# True once Xvfb wrote its display number (a whole line), or died.
display_number_known() {
    local line
    { read -r line <"$display_file"; } 2>/dev/null || ! kill -0 "$xvfb_pid" 2>/dev/null
}

# Starts Xvfb on a display number that the server picks itself, so parallel runs never
# collide, and exports DISPLAY. The caller stops it with stop_virtual_display.
start_virtual_display() {
    local log_dir=$1
    display_file="$log_dir/display"
    rm -f "$display_file"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$display_file" 2>"$log_dir/xvfb.log" &
    xvfb_pid=$!
    wait_for "Xvfb to choose a display" 120 display_number_known || return 1
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "FAILED: Xvfb did not start:" >&2
        cat "$log_dir/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$(head -n 1 "$display_file")"
}

stop_virtual_display() {
    if [[ -n ${xvfb_pid:-} ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=
    fi
}
