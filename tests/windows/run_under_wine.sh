#!/usr/bin/env bash
# Cross-compiles the plain Win32 units (app/platform/windows, host/windows) and their tests with
# mingw-w64 and runs them under Wine on a private virtual display. Exits with 77 (CTest reports
# the test as skipped) only when Wine cannot start at all.
# Usage: run_under_wine.sh SOURCE_DIR WORK_DIR CMAKE
set -uo pipefail
source_dir=$1
work=$2
cmake=$3
mkdir -p "$work"
source "$source_dir/tests/e2e/virtual_display.sh"

skip() {
    echo "SKIPPED: the Windows units did not run: $*"
    exit 77
}

"$cmake" -S "$source_dir/tests/windows/cross" -B "$work/cross" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$source_dir/tests/windows/mingw_toolchain.cmake" >"$work/configure.log" 2>&1 || {
    cat "$work/configure.log"
    echo "FAILED: the cross build cannot be configured (is mingw-w64 installed? see scripts/install-deps)"
    exit 1
}
"$cmake" --build "$work/cross" -j 2 || exit 1

command -v wine >/dev/null || skip "Wine is not installed"

export WINEPREFIX="$work/wineprefix" WINEARCH=win64 WINEDEBUG=-all
# No .NET or HTML engine: their installers would wait for a person. No debugger either: a crash
# ends the program at once instead of waiting in one until the time-out.
export WINEDLLOVERRIDES="mscoree,mshtml,winedbg.exe="

trap 'wineserver -k 2>/dev/null; stop_virtual_display' EXIT
start_virtual_display "$work" || exit 1

# The prefix is created once (slow on a busy machine) and kept for later runs.
if [[ ! -f "$work/wineprefix.ready" ]]; then
    rm -rf "$WINEPREFIX"
    echo "creating the Wine prefix $WINEPREFIX"
    timeout 900 wineboot --init >"$work/wineboot.log" 2>&1 && timeout 300 wineserver --wait ||
        { cat "$work/wineboot.log"; skip "Wine cannot start (wineboot failed)"; }
    touch "$work/wineprefix.ready"
fi

timeout 600 wine "$work/cross/windows_tests.exe"
status=$?
timeout 300 wineserver --wait
exit $status
