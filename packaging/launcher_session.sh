#!/usr/bin/env bash
# Starts the launcher, waits for the program's window, closes it the way a window
# manager's close button does, waits for the program to end. The program's messages go
# to $HOME/stderr.log.
#   launcher_session.sh LAUNCHER WINDOW_PROBE   (DISPLAY and HOME set)
set -euo pipefail
launcher=$1; probe=$2
"$launcher" 2>"$HOME/stderr.log" &
pid=$! # the launcher execs the program
wid=
for _ in $(seq 300); do
  wid=$(xdotool search --onlyvisible --pid "$pid" --name '^Termowid$' 2>/dev/null | head -n1 || true)
  [ -n "$wid" ] && break
  kill -0 "$pid" 2>/dev/null || { echo "program ended early" >&2; cat "$HOME/stderr.log" >&2; exit 1; }
  sleep 0.1
done
[ -n "$wid" ] || { echo "no main window within 30 s" >&2; kill "$pid"; exit 1; }
sleep 1 # let the start-up sequence run
"$probe" close "$wid"
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "program still running 30 s after close" >&2; kill -9 "$pid"; exit 1; fi
wait "$pid" || { echo "program exited with $?" >&2; cat "$HOME/stderr.log" >&2; exit 1; }
