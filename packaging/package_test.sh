#!/usr/bin/env bash
# Builds the Debian package from the build, checks its files, owners, dependencies and
# documents, unpacks it into a temporary root and starts the unpacked launcher on a
# private Xvfb: the main window must show and, after a clean close, the settings file must
# stand in the per-user folder. (lintian runs in scripts/package.)
#   package_test.sh BUILD_DIR WINDOW_PROBE VERSION
set -euo pipefail
build=$1
probe=$2
version=$3
here=$(cd "$(dirname "$0")" && pwd) # the session runs from /
source "$here/../scripts/lib.sh"
tmp=$(mktemp -d)
on_exit "rm -rf '$tmp'"
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log" >&2; fail "cpack"; }
deb="$tmp/out/termowid_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$tmp/out")"

# Every file, and nothing more; all owned by root.
dpkg-deb -c "$deb" >"$tmp/contents"
awk '$2 != "root/root" { print "not root/root: " $0; bad = 1 } END { exit bad }' "$tmp/contents" ||
  fail "files not owned by root"
awk '$1 !~ /^d/ { print $6 }' "$tmp/contents" | sort >"$tmp/files"
{
  echo ./usr/bin/termowid
  echo ./usr/libexec/termowid/termowid
  echo ./usr/share/applications/termowid.desktop
  echo ./usr/share/doc/termowid/changelog.gz
  echo ./usr/share/doc/termowid/copyright
  echo ./usr/share/man/man1/termowid.1.gz
  for size in 32 48 64 128; do echo "./usr/share/icons/hicolor/${size}x${size}/apps/termowid.png"; done
  for bmp in "$here"/../Ikony/*.bmp; do echo "./usr/share/termowid/Ikony/$(basename "$bmp")"; done
} | sort >"$tmp/expected"
diff -u "$tmp/expected" "$tmp/files" || fail "the package's files differ from the expected list (-expected +package)"
[ "$(grep -c '/Ikony/.*\.bmp$' "$tmp/files")" -eq 19 ] || fail "not 19 pictures"

# The fields, the dependencies as dpkg-shlibdeps found them (versioned, the toolkit's too).
[ "$(dpkg-deb -f "$deb" Package)" = termowid ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version), not $version"
[ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "architecture"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no maintainer"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 'libstdc\+\+6' 'libwxbase3\.2[^ ]*' 'libwxgtk3\.2[^ ]*'; do
  grep -Eq "(^|, )($lib)[^,]* \(>= [^)]+\)" <<<"$depends" || fail "no versioned dependency on $lib: $depends"
done

dpkg-deb -x "$deb" "$tmp/root"
root=$tmp/root
program=$root/usr/libexec/termowid/termowid
# Stripped: no symbol table, no debug information.
if readelf -S "$program" | grep -Eq '\.(symtab|debug_info)\b'; then fail "the program is not stripped"; fi
zcat "$root/usr/share/doc/termowid/changelog.gz" | head -n1 | grep -q "^termowid ($version) " ||
  fail "the changelog does not start with $version"
grep -q '^Copyright: ' "$root/usr/share/doc/termowid/copyright" || fail "copyright file names no holder"
entry=$root/usr/share/applications/termowid.desktop
grep -qx 'Exec="/usr/bin/termowid"' "$entry" || fail "desktop entry does not start /usr/bin/termowid: $(grep Exec= "$entry")"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi

# The unpacked launcher finds the program and the pictures beside it.
start_private_display display
mkdir -p "$tmp/home"
(unset XDG_DATA_HOME; export HOME="$tmp/home" DISPLAY=:$display; cd /
 bash "$here/launcher_session.sh" "$root/usr/bin/termowid" "$probe") || fail "session"
folder=$tmp/home/.local/share/termowid
[ "$(head -c 5 "$folder/ustawienia.ini" 2>/dev/null)" = ">com " ] || fail "no settings file in $folder after a clean close"
[ -f "$folder/Ikony/polacz.bmp" ] || fail "Ikony not reachable in $folder"
echo "package test passed: $(basename "$deb"), $(stat -c %s "$deb") bytes"
