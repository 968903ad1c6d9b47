#!/usr/bin/env bash
# Runs the end-to-end tests against the real program on a display of their own with a
# window manager (maximize and minimize need one). Every program start gets its own bus.
# Files named in SERIAL use the tunnel's fixed port, real keyboard and pointer input, or ask the
# shared window manager to maximize; they run one at a time after the rest.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
export KIV_BUILD_DIR=$build
exec bash tests/with-session.sh bash -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 0.5
  parallel=() serial=()
  for f in tests/e2e/*.test.mjs; do
    if grep -qxF "$(basename "$f")" tests/e2e/SERIAL; then serial+=("$f"); else parallel+=("$f"); fi
  done
  status=0
  node --test --test-concurrency="${KIV_E2E_JOBS:-4}" --test-timeout=300000 "${parallel[@]}" || status=$?
  if [ ${#serial[@]} -gt 0 ]; then
    node --test --test-concurrency=1 --test-timeout=300000 "${serial[@]}" || status=$?
  fi
  kill $wm 2>/dev/null
  exit $status
'
