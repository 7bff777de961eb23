# Shared by the scripts (source it after cd to the project's root): a display, the logger
# simulator, scratch folders, and their cleanup when the script ends.
#   start_display               DISPLAY: a private Xvfb unless one is set
#   start_private_display VAR   a private Xvfb in any case; its number in VAR
#   start_simulator DIR COM [OPTION...]
#                               lkt4sim as DIR/porty/comCOM, its transcript DIR/sim-comCOM.log;
#                               returns once the port exists; its pid in SIM_PID
#   make_scratch VAR            a fresh folder with Ikony, removed at exit unless KEEP is set
#   on_exit COMMAND             runs COMMAND when the script ends

TERMOWID_ROOT=$PWD
TERMOWID_BUILD=${TERMOWID_BUILD:-$TERMOWID_ROOT/build}
export NO_AT_BRIDGE=1
_termowid_exit=()

on_exit() { _termowid_exit+=("$1"); }
_termowid_cleanup() {
  local i
  for ((i = ${#_termowid_exit[@]} - 1; i >= 0; i--)); do eval "${_termowid_exit[$i]}" || true; done
}
trap _termowid_cleanup EXIT

start_private_display() {
  local var=$1 number_file pid
  number_file=$(mktemp)
  # -displayfd: Xvfb picks a free number and writes it once it accepts clients. In a
  # session of its own, so that a Ctrl+C meant for the script does not end it first.
  setsid Xvfb -displayfd 9 -screen 0 1600x1200x24 -noreset -nolisten tcp 9>"$number_file" >/dev/null 2>&1 &
  pid=$!
  on_exit "kill $pid 2>/dev/null; rm -f '$number_file'"
  for _ in $(seq 100); do
    [ -s "$number_file" ] && break
    sleep 0.05
  done
  [ -s "$number_file" ] || { echo "Xvfb did not start" >&2; return 1; }
  printf -v "$var" '%s' "$(tr -d '\n' <"$number_file")"
}

start_display() {
  [ -n "${DISPLAY:-}" ] && return 0
  local number
  start_private_display number
  export DISPLAY=:$number
}

start_simulator() {
  local dir=$1 com=$2
  shift 2
  mkdir -p "$dir/porty"
  "$TERMOWID_BUILD/tools/lkt4sim/lkt4sim" --link "$dir/porty/com$com" --transcript "$dir/sim-com$com.log" \
    "$@" >"$dir/lkt4sim-com$com.out" 2>&1 &
  SIM_PID=$!
  on_exit "kill $SIM_PID 2>/dev/null"
  for _ in $(seq 100); do
    [ -e "$dir/porty/com$com" ] && return 0
    kill -0 "$SIM_PID" 2>/dev/null || break
    sleep 0.05
  done
  echo "the simulator did not start:" >&2
  cat "$dir/lkt4sim-com$com.out" >&2
  return 1
}

make_scratch() {
  local var=$1 dir
  dir=$(mktemp -d /tmp/termowid-XXXXXX)
  ln -s "$TERMOWID_ROOT/Ikony" "$dir/Ikony"
  on_exit "[ -n \"\${KEEP:-}\" ] || rm -rf '$dir'"
  printf -v "$var" '%s' "$dir"
}

# Configures a build folder as every script does: clang (it compiles this code in half the
# time and has the sanitizers and libFuzzer), or GCC when TERMOWID_COMPILER=gcc; the given
# options after it. A folder made before by the other compiler is never deleted: the
# script stops, says so and names the command that removes it.
configure_build() {
  local dir=$1
  shift
  local cc=clang cxx=clang++ cached
  if [ "${TERMOWID_COMPILER:-clang}" = gcc ]; then
    cc=gcc cxx=g++
  elif [ "${TERMOWID_COMPILER:-clang}" != clang ]; then
    echo "TERMOWID_COMPILER is clang or gcc, not \"$TERMOWID_COMPILER\"" >&2
    return 1
  fi
  if [ -f "$dir/CMakeCache.txt" ]; then
    cached=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$dir/CMakeCache.txt")
    if [[ "$(basename "$cached")" != "$cxx"* ]]; then
      echo "$dir/ was configured with $cached, not $cxx; nothing was built." >&2
      echo "Remove it to build there with $cxx: rm -rf '$dir'" >&2
      return 1
    fi
  fi
  CC=$cc CXX=$cxx cmake -S "$TERMOWID_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}
