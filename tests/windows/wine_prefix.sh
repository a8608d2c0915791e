# Shell helpers for running Windows programs under Wine; sourced after ../e2e/virtual_display.sh.

# Exports a 64-bit Wine prefix in $1, made on the first use (slow on a busy machine) and kept.
# Returns 1, with Wine's words, when Wine cannot make it.
use_wine_prefix() {
    export WINEPREFIX=$1 WINEARCH=win64 WINEDEBUG=-all
    # No .NET or HTML engine: their installers would wait for a person. No debugger either: a
    # crash ends the program at once instead of waiting in one until the time-out.
    export WINEDLLOVERRIDES="mscoree,mshtml,winedbg.exe="
    [[ -f $WINEPREFIX.ready ]] && return 0
    rm -rf "$WINEPREFIX"
    echo "creating the Wine prefix $WINEPREFIX"
    if ! { timeout 900 wineboot --init >"$WINEPREFIX.log" 2>&1 && timeout 300 wineserver --wait; }; then
        cat "$WINEPREFIX.log"
        return 1
    fi
    touch "$WINEPREFIX.ready"
}

# A Linux path as Wine names it (the drive Z: is the root).
wine_path() {
    local path
    path=$(realpath -m "$1")
    echo "Z:${path//\//\\}"
}
