#!/usr/bin/env bash
# Runs a command inside a display, a D-Bus session and a HOME of its own, so tests never
# touch the user's desktop, keyring or caches, and CI (which has no display) works alike.
# With --wm the display also gets a window manager (maximize and minimize need one), and the
# command starts only once it has taken the display.
set -uo pipefail
wm=0
if [ "${1:-}" = --wm ]; then wm=1; shift; fi
tmp=$(mktemp -d /tmp/kiv-session.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$tmp"
}
trap cleanup EXIT
# A display number is claimed by Xvfb's lock file, the one claim that holds across network
# namespaces (-displayfd takes none, and each namespace has its own abstract sockets, so two
# servers would share one number and its socket file). Numbers from 200 up stay clear of
# servers that pick the lowest free one. A taken number makes Xvfb exit; the next one is tried.
display=""
n=$((200 + RANDOM % 700))
for _ in $(seq 1 200); do
  Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
  xvfb=$!
  # Ours once the lock names it and the server answers.
  until [ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$n-lock")" = "$xvfb" ] &&
    DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; do
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$xvfb" 2>/dev/null; then display=$n; pids+=("$xvfb"); break; fi
  wait "$xvfb" 2>/dev/null
  n=$((200 + (n - 199) % 800))
done
if [ -z "$display" ]; then
  echo "with-session: no display could be started:" >&2
  cat "$tmp/xvfb.log" >&2
  exit 1
fi
mkdir -p "$tmp/home" "$tmp/run"
chmod 700 "$tmp/run"
export DISPLAY=":$display" HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" GTK_A11Y=none
export XDG_DATA_HOME="$tmp/home/.local/share" XDG_CONFIG_HOME="$tmp/home/.config"
export XDG_CACHE_HOME="$tmp/home/.cache" NO_AT_BRIDGE=1
if [ $wm = 1 ]; then
  openbox --sm-disable --startup "touch $tmp/wm-ready" >"$tmp/openbox.log" 2>&1 &
  pids+=($!)
  until [ -e "$tmp/wm-ready" ]; do
    if ! kill -0 "${pids[-1]}" 2>/dev/null; then
      echo "with-session: openbox did not start:" >&2
      cat "$tmp/openbox.log" >&2
      exit 1
    fi
    sleep 0.05
  done
fi
dbus-run-session -- "$@"
