#!/usr/bin/env bash
# The Debian package as `./dev package` makes it, from this build: its name, its control fields,
# exactly the program and its desktop integration (nothing of the tests, the benchmarks or the
# sandbox), a desktop entry and AppStream metadata that Debian's validators accept. Then apt
# installs it into a clean, minimal Debian 12 that holds only what its Depends field names (a
# library the program needs and the field leaves out is missing there), the program started in
# that system shows its window titled "Dovetrail" on a virtual display and ends when the window is
# closed, and dpkg -r removes every file again. The system is made with mmdebstrap from this
# machine's Debian sources and kept in ~/.cache/dovetrail for as long as the Depends field stays
# the same. Without root, which making the system needs, the test says so and is skipped (77).
# Usage: check_package.sh BUILD_DIR X11_PROBE WORK_DIR
set -uo pipefail
build=$1
probe=$2
work=$3
cache="${XDG_CACHE_HOME:-$HOME/.cache}/dovetrail"
e2e="$(dirname "$0")/../e2e"
source "$e2e/virtual_display.sh"
source "$e2e/private_session.sh"
start_private_session
timeout=120
app_id=app.dovetrail.Desktop
program_pid=
root=

cleanup() {
    if [[ -n $program_pid ]]; then
        kill "$program_pid" 2>/dev/null
        wait "$program_pid" 2>/dev/null
    fi
    stop_virtual_display
    [[ -n $root ]] && rm -rf "$root"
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
    echo "SKIPPED: building a clean Debian 12 system to install the package into needs root; the package itself was checked"
    exit 77
fi
command -v mmdebstrap >/dev/null || fail "mmdebstrap is not installed (scripts/install-deps installs it)"

# The Debian 12 sources among this machine's apt sources: "deb URI SUITE COMPONENTS" lines.
debian_sources() {
    apt-cache policy | awk '
        $2 ~ /:\/\// && $3 ~ /^bookworm[^\/]*\/[^\/]+$/ { split($3, part, "/"); uri = $2; suite = part[1]; component = part[2]; next }
        /^ *release / && uri != "" && /o=Debian,/ {
            key = uri " " suite
            if (!(key in components)) order[++n] = key
            if (index(components[key] " ", " " component " ") == 0) components[key] = components[key] " " component
        }
        { uri = "" }
        END { for (i = 1; i <= n; i++) print "deb " order[i] components[order[i]] }'
}
mapfile -t sources < <(debian_sources)
((${#sources[@]})) || fail "this machine's apt configuration names no Debian 12 source (run apt-get update)"

# A minimal Debian 12 with the package's dependencies and nothing they only recommend, made once
# for each Depends field and kept; apt installs the package into a copy of it, so a library the
# program needs and the field does not name is missing there.
key=$(printf '%s\n' "$depends" | sha256sum | cut -c1-16)
system="$cache/debian12-package-root-$key.tar.zst"
if [[ ! -f $system ]]; then
    mkdir -p "$cache"
    includes=$(printf '%s\n' "$depends" | tr ',' '\n' | sed -e 's/|.*//' -e 's/(.*)//' -e 's/[[:space:]]//g' | grep . | paste -sd,)
    # One kept system at a time: the one for an earlier Depends field goes.
    rm -f "$cache"/debian12-package-root-*.tar.zst
    making="$cache/making-debian12-package-root-$$.tar.zst"
    started=$SECONDS
    mmdebstrap --variant=minbase --include="$includes" bookworm "$making" "${sources[@]}" >"$work/mmdebstrap.log" 2>&1 \
        || { rm -f "$making"; fail "mmdebstrap could not make a Debian 12 system with $includes"; }
    mv "$making" "$system"
    echo "made the Debian 12 system in $((SECONDS - started))s: $system"
fi
root="$work/root"
mkdir "$root"
tar --zstd -xf "$system" -C "$root" || fail "the kept Debian 12 system $system does not unpack"
cp "$deb" "$root/tmp/package.deb"

# Runs a command in the system, with /proc and /dev of its own mount namespace; exec keeps the
# process id, so the window found by it is the program's.
in_system() {
    unshare --mount sh -c 'mount -t proc proc "$0/proc" && mount --rbind /dev "$0/dev" && exec chroot "$0" "$@"' \
        "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

in_system apt-get install -y --no-install-recommends /tmp/package.deb >"$work/apt.log" 2>&1 \
    || fail "apt could not install the package into a clean Debian 12 system"
for file in "${expected[@]}"; do
    [[ -e $root$file ]] || fail "apt did not install $file"
done

start_virtual_display "$work" || fail "no virtual display"
mkdir -m 700 "$root/tmp/runtime"
# The display's socket is abstract, so the program reaches it from inside the system.
in_system DISPLAY="$DISPLAY" XDG_RUNTIME_DIR=/tmp/runtime QT_QPA_PLATFORM=xcb /usr/bin/dovetrail_desktop \
    >"$work/program.log" 2>&1 &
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

in_system dpkg -r dovetrail-desktop >"$work/dpkg.log" 2>&1 || fail "dpkg -r failed"
for file in "${expected[@]}"; do
    [[ ! -e $root$file ]] || fail "dpkg -r left $file behind"
done
echo "package checks passed"
