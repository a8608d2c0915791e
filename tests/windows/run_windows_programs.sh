#!/usr/bin/env bash
# Runs test programs of the Windows build under Wine, one after the other, with the toolkit's
# Qt DLLs and the compiler's run-time DLLs on Wine's search path. Exits with 77 (CTest reports the
# test as skipped) when the Windows build is not there or Wine cannot start.
# Usage: run_windows_programs.sh SOURCE_DIR WINDOWS_BUILD_DIR WORK_DIR PROGRAM...
set -uo pipefail
source_dir=$1
build=$2
work=$3
shift 3
source "$source_dir/tests/e2e/virtual_display.sh"
source "$source_dir/tests/windows/wine_prefix.sh"

skip() {
    echo "SKIPPED: $*"
    exit 77
}
for program in "$@"; do
    [[ -f $build/$program ]] ||
        skip "no Windows build in $build: scripts/windows-toolkit makes the toolkit, ./dev windows the build"
done
command -v wine >/dev/null || skip "Wine is not installed"
toolkit=$(sed -n 's/^DOVETRAIL_WINDOWS_PREFIX:PATH=//p' "$build/CMakeCache.txt")
[[ -d $toolkit/bin ]] || skip "the Windows toolkit named by $build ($toolkit) is gone"

mkdir -p "$work"
trap 'wineserver -k 2>/dev/null; stop_virtual_display' EXIT
start_virtual_display "$work" || exit 1
use_wine_prefix "$work/wineprefix" || skip "Wine cannot start (wineboot failed)"
export WINEPATH="$(wine_path "$toolkit/bin");$(wine_path /usr/lib/gcc/x86_64-w64-mingw32/12-posix);$(wine_path /usr/x86_64-w64-mingw32/lib)"
export QT_PLUGIN_PATH=$(wine_path "$toolkit/plugins") QT_QPA_PLATFORM=offscreen

status=0
for program in "$@"; do
    echo "== $program"
    timeout 900 wine "$build/$program" || status=1
done
timeout 300 wineserver --wait
exit $status
