#!/usr/bin/env bash
# Runs a command inside a display, a D-Bus session and a HOME of its own, so tests never
# touch the user's desktop, keyring or caches, and CI (which has no display) works alike.
set -uo pipefail
tmp=$(mktemp -d /tmp/kiv-session.XXXXXX)
display=""
for n in $(seq 90 199); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "no free X display" >&2; exit 1; }
Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
cleanup() { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
mkdir -p "$tmp/home" "$tmp/run"
chmod 700 "$tmp/run"
export DISPLAY=":$display" HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" GTK_A11Y=none
export XDG_DATA_HOME="$tmp/home/.local/share" XDG_CONFIG_HOME="$tmp/home/.config"
export XDG_CACHE_HOME="$tmp/home/.cache" NO_AT_BRIDGE=1
dbus-run-session -- "$@"
