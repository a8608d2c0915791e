#!/usr/bin/env bash
# Runs test programs of the Windows build under Wine, one after the other, with the toolkit's
# Qt DLLs and the compiler's run-time DLLs on Wine's search path, and fake_service_host (a Linux
# program) on 127.0.0.1 for the tests that talk to the fake service: its control port reaches
# them in DOVETRAIL_FAKE_SERVICE_HOST. Exits with 77 (CTest reports the test as skipped) when the
# Windows build is not there or Wine cannot start.
# Usage: run_windows_programs.sh SOURCE_DIR WINDOWS_BUILD_DIR WORK_DIR FAKE_SERVICE_HOST PROGRAM...
set -uo pipefail
source_dir=$1
build=$2
work=$3
fake_service_host=$4
shift 4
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
trust_tool=$build/tests/windows/native/add_root_certificate.exe
[[ -f $trust_tool ]] || skip "no Windows build in $build: scripts/windows-toolkit makes the toolkit, ./dev windows the build"
command -v wine >/dev/null || skip "Wine is not installed"
toolkit=$(sed -n 's/^DOVETRAIL_WINDOWS_PREFIX:PATH=//p' "$build/CMakeCache.txt")
[[ -d $toolkit/bin ]] || skip "the Windows toolkit named by $build ($toolkit) is gone"

mkdir -p "$work"
host_pid=
cleanup() {
    wineserver -k 2>/dev/null
    [[ -n $host_pid ]] && kill "$host_pid" 2>/dev/null
    stop_virtual_display
}
trap cleanup EXIT

control_port() { sed -n 's/^control port \([0-9]*\)$/\1/p' "$work/fake_service_host.out"; }
host_ready() { [[ -n $(control_port) ]] || ! kill -0 "$host_pid" 2>/dev/null; }
"$fake_service_host" >"$work/fake_service_host.out" 2>"$work/fake_service_host.log" &
host_pid=$!
wait_for "fake_service_host to listen" 120 host_ready || exit 1
if ! kill -0 "$host_pid" 2>/dev/null; then
    echo "FAILED: fake_service_host did not start:" >&2
    cat "$work/fake_service_host.log" >&2
    exit 1
fi
export DOVETRAIL_FAKE_SERVICE_HOST=$(control_port)

start_virtual_display "$work" || exit 1
use_wine_prefix "$work/wineprefix" || skip "Wine cannot start (wineboot failed)"
export WINEPATH="$(wine_path "$toolkit/bin");$(wine_path /usr/lib/gcc/x86_64-w64-mingw32/12-posix);$(wine_path /usr/x86_64-w64-mingw32/lib)"
export QT_PLUGIN_PATH=$(wine_path "$toolkit/plugins") QT_QPA_PLATFORM=offscreen

# The fake service's certificates are signed by the test CAs, which the tests give Qt as its CA
# certificates (setCaCertificates). Windows' Schannel honours them (Qt builds the chain with them
# as an additional store); Wine's chain engine does not find an issuer there ("The issuer
# certificate could not be found"), so the CAs go into the prefix's machine root store, as an
# administrator would add them. The untrusted CA stays out: its certificates must be refused.
for ca in test-ca.pem second-ca.pem; do
    wine "$trust_tool" "$(wine_path "$source_dir/tests/tls/$ca")" || {
        echo "FAILED: $ca was not added to the Wine prefix's root store" >&2
        exit 1
    }
done

status=0
for program in "$@"; do
    echo "== $program"
    timeout 900 wine "$build/$program" || status=1
done
timeout 300 wineserver --wait
exit $status
