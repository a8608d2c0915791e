#!/usr/bin/env bash
# The Debian package as `./dev package` makes it, from this build: its name, its control fields,
# exactly the program and its desktop integration (nothing of the tests, the benchmarks or the
# sandbox), a desktop entry and AppStream metadata that Debian's validators accept. Where the
# test runs as root and the package is not installed already, it installs with dpkg -i, the
# installed program shows its window titled "Dovetrail" on a virtual display and ends when the
# window is closed, and dpkg -r removes every file again.
# Usage: check_package.sh BUILD_DIR X11_PROBE WORK_DIR
set -uo pipefail
build=$1
probe=$2
work=$3
e2e="$(dirname "$0")/../e2e"
source "$e2e/virtual_display.sh"
source "$e2e/private_session.sh"
start_private_session
timeout=120
app_id=app.dovetrail.Desktop
program_pid=
installed=

cleanup() {
    [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null
    stop_virtual_display
    [[ -n $installed ]] && dpkg -r dovetrail-desktop >>"$work/dpkg.log" 2>&1
}
trap cleanup EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1 \
    || fail "CPack could not make the package"
deb="$work/cpack/dovetrail-desktop_1.0.0_$(dpkg --print-architecture).deb"
[[ -f $deb ]] || fail "no package named $(basename "$deb"); CPack made: $(ls "$work/cpack")"

expected=(
    /usr/bin/dovetrail_desktop
    "/usr/share/applications/$app_id.desktop"
    "/usr/share/metainfo/$app_id.metainfo.xml"
    "/usr/share/icons/hicolor/scalable/apps/$app_id.svg"
)
for size in 16 24 32 48 64 128 256; do
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
printf '%s\n' "${expected[@]}" | sort >"$work/expected.txt"
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./|/|' -e '/\/$/d' | sort >"$work/files.txt"
diff -u "$work/expected.txt" "$work/files.txt" >"$work/files.log" \
    || fail "the package's files are not the program and its desktop integration: $(cat "$work/files.log")"

for field in Maintainer Description Section; do
    [[ -n $(dpkg-deb -f "$deb" "$field") ]] || fail "the package has no $field"
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6network6 libsqlite3-0 libsodium23; do
    [[ $depends == *"$library"* ]] || fail "the run-time dependencies miss $library: $depends"
done

mkdir -p "$work/contents"
dpkg-deb -x "$deb" "$work/contents"
desktop-file-validate "$work/contents/usr/share/applications/$app_id.desktop" >"$work/desktop-file.log" 2>&1 \
    || fail "desktop-file-validate refuses the desktop entry: $(cat "$work/desktop-file.log")"
appstreamcli validate --no-net "$work/contents/usr/share/metainfo/$app_id.metainfo.xml" >"$work/appstream.log" 2>&1 \
    || fail "appstreamcli refuses the metadata: $(cat "$work/appstream.log")"

if [[ $(id -u) -ne 0 ]]; then
    echo "SKIPPED: installing the package with dpkg needs root; the package itself was checked"
    exit 0
fi
if dpkg-query -W -f '${Status}' dovetrail-desktop 2>/dev/null | grep -q installed; then
    echo "SKIPPED: dovetrail-desktop is installed on this machine already; the test leaves it as it is"
    exit 0
fi

installed=yes
dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || fail "dpkg -i failed"
for file in "${expected[@]}"; do
    [[ -e $file ]] || fail "dpkg -i did not install $file"
done

start_virtual_display "$work" || fail "no virtual display"
/usr/bin/dovetrail_desktop >"$work/program.log" 2>&1 &
program_pid=$!
titled_window() { xdotool search --onlyvisible --pid "$program_pid" --name '^Dovetrail$' 2>/dev/null | head -n 1; }
window_up() { [[ -n $(titled_window) ]]; }
wait_for "the window titled Dovetrail" "$timeout" window_up || fail "the installed program showed no window titled Dovetrail"
# Without a tray host, closing the window ends the program.
"$probe" close "$(titled_window)" || fail "the window could not be asked to close"
program_ended() { ! kill -0 "$program_pid" 2>/dev/null; }
wait_for "the program to end" "$timeout" program_ended || fail "the program did not end when its window was closed"
wait "$program_pid"
status=$?
program_pid=
[[ $status -eq 0 ]] || fail "the program ended with exit code $status"

installed=
dpkg -r dovetrail-desktop >>"$work/dpkg.log" 2>&1 || fail "dpkg -r failed"
for file in "${expected[@]}"; do
    [[ ! -e $file ]] || fail "dpkg -r left $file behind"
done
echo "package checks passed"
