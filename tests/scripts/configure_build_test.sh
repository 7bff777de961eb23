#!/usr/bin/env bash
# configure_build (scripts/lib.sh) never removes a build folder: one that the other
# compiler made stops it with a message naming the folder and the command that removes it.
#   configure_build_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
source scripts/lib.sh
tmp=$(mktemp -d)
on_exit "rm -rf '$tmp'"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Each case: the compiler asked for, the one a folder was made with.
for case in "clang /usr/bin/g++" "gcc /usr/bin/clang++" "gcc /usr/bin/c++"; do
  read -r asked made <<<"$case"
  dir="$tmp/build-$asked"
  mkdir -p "$dir"
  printf 'CMAKE_CXX_COMPILER:FILEPATH=%s\n' "$made" >"$dir/CMakeCache.txt"
  touch "$dir/kept"
  status=0
  TERMOWID_COMPILER=$asked configure_build "$dir" 2>"$tmp/err" || status=$?
  [ "$status" -ne 0 ] || fail "$asked over a folder of $made: no failure"
  [ -e "$dir/kept" ] || fail "$asked over a folder of $made: the folder was removed"
  grep -qF "$made" "$tmp/err" || fail "$asked over a folder of $made: the message names no compiler: $(cat "$tmp/err")"
  grep -qF "rm -rf '$dir'" "$tmp/err" || fail "$asked over a folder of $made: no command to remove it: $(cat "$tmp/err")"
done

status=0
TERMOWID_COMPILER=icc configure_build "$tmp/build-icc" 2>"$tmp/err" || status=$?
[ "$status" -ne 0 ] && [ ! -e "$tmp/build-icc" ] || fail "an unknown compiler was not refused"
echo "configure_build: all cases passed"
