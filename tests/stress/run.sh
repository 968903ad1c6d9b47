#!/usr/bin/env bash
# The stress run (tests/stress/stress.mjs) under a display, a window manager, a D-Bus session
# and a network namespace of its own (the tunnel's port is fixed), with the sanitized build's
# environment when the build is one (make asan). Not part of make test.
#   bash tests/stress/run.sh [build-dir] [minutes]
# KIV_STRESS_SEED replays a run's mix of actions.
set -uo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-asan}
export KIV_BUILD_DIR=$build KIV_STRESS_MINUTES=${2:-20}
if [ -f "$build/sanitize.env" ]; then
  set -a
  . "$build/sanitize.env"
  set +a
fi
ulimit -c unlimited 2>/dev/null || ulimit -c "$(ulimit -H -c)" 2>/dev/null || true
inner='ip link set lo up && bash tests/with-session.sh --wm node tests/stress/stress.mjs'
if unshare -n true 2>/dev/null; then
  exec unshare -n bash -c "$inner"
elif unshare -rn true 2>/dev/null; then
  exec unshare -rn bash -c "$inner"
fi
echo "stress: no private network namespace here; the tunnel's port 10808 is this machine's" >&2
exec bash -c 'bash tests/with-session.sh --wm node tests/stress/stress.mjs'
