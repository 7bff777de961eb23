#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks the installed files, then starts the
# installed launcher on a private Xvfb twice (per-user folder from $HOME, then from
# $XDG_DATA_HOME): the main window must show, and after a clean close the settings file
# must stand in the per-user folder beside Ikony.
#   install_test.sh BUILD_DIR WINDOW_PROBE
set -euo pipefail
build=$1
probe=$2
here=$(cd "$(dirname "$0")" && pwd) # the sessions run from /
source "$here/../scripts/lib.sh"
tmp=$(mktemp -d)
on_exit "rm -rf '$tmp'"
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$tmp/prefix dir" # a blank in the path must not break the launcher
cmake --install "$build" --prefix "$prefix" >/dev/null

[ -x "$prefix/bin/termowid" ] || fail "no launcher"
[ -x "$prefix/libexec/termowid/termowid" ] || fail "no program"
[ "$(ls "$prefix/share/termowid/Ikony"/*.bmp | wc -l)" -eq 19 ] || fail "not 19 pictures in Ikony"
entry="$prefix/share/applications/termowid.desktop"
[ -f "$entry" ] || fail "no desktop entry"
grep -qx "Exec=\"$prefix/bin/termowid\"" "$entry" || fail "desktop entry does not start the launcher: $(grep Exec= "$entry")"
grep -qx 'Icon=termowid' "$entry" || fail "desktop entry names no icon"
for size in 32 48 64 128; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/termowid.png"
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "no PNG icon $size"
done
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi

# A display of its own, numbered by Xvfb itself: others may be starting beside it.
start_private_display display
run_session() {
  DISPLAY=:$display bash "$here/launcher_session.sh" "$prefix/bin/termowid" "$probe"
}
check_folder() {
  local folder=$1
  [ -f "$folder/ustawienia.ini" ] || fail "no ustawienia.ini in $folder after a clean close"
  [ "$(head -c 5 "$folder/ustawienia.ini")" = ">com " ] || fail "ustawienia.ini does not start with the port"
  [ -f "$folder/Ikony/polacz.bmp" ] || fail "Ikony not reachable in $folder"
}

# 1: XDG_DATA_HOME unset, the folder goes under ~/.local/share.
mkdir -p "$tmp/home"
(unset XDG_DATA_HOME; export HOME="$tmp/home"; cd /; run_session) || fail "session 1"
check_folder "$tmp/home/.local/share/termowid"

# 2: XDG_DATA_HOME set; a second start keeps the settings file of the first.
mkdir -p "$tmp/home2" "$tmp/xdg"
(export HOME="$tmp/home2" XDG_DATA_HOME="$tmp/xdg"; cd /; run_session) || fail "session 2"
check_folder "$tmp/xdg/termowid"
printf '>com 7\n>baud 3\n>path /tmp\n\n' >"$tmp/xdg/termowid/ustawienia.ini"
(export HOME="$tmp/home2" XDG_DATA_HOME="$tmp/xdg"; cd /; run_session) || fail "session 3"
grep -qx '>com 7' "$tmp/xdg/termowid/ustawienia.ini" || fail "the settings of the earlier run were not read back"
[ ! -e "$tmp/home2/.local/share/termowid" ] || fail "per-user folder made under HOME although XDG_DATA_HOME is set"
echo "install test passed"
