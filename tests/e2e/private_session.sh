# Shared by the end-to-end scripts, after virtual_display.sh; both expect $work.

# Fails the test with the tail of every log of the run.
fail() {
    echo "FAILED: $*" >&2
    for log in "$work"/*.log; do
        echo "--- $log" >&2
        tail -n 40 "$log" >&2
    done
    exit 1
}

# A fresh work directory holding the run's home, settings and runtime directory, so nothing of
# the user's own settings or folders is in reach.
start_private_session() {
    rm -rf "$work"
    mkdir -p "$work"
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
    export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
    unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
}

# A process's main window (the only one 900 or more wide) while it is mapped.
main_window_of() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
        local WINDOW X Y WIDTH HEIGHT SCREEN
        eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" && ((WIDTH >= 900)) && { echo "$id"; return; }
    done
}

# Whether a process runs (and is not yet a zombie), or has ended.
running() {
    local state
    state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) && [[ $state != Z ]]
}
ended() { ! running "$1"; }
