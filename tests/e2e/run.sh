#!/usr/bin/env bash
# Runs the end-to-end tests against the real program on a display of their own with a
# window manager (maximize and minimize need one). Every program start gets its own bus.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
export KIV_BUILD_DIR=$build
exec bash tests/with-session.sh bash -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 0.5
  status=0
  node --test --test-concurrency="${KIV_E2E_JOBS:-4}" --test-timeout=240000 tests/e2e/*.test.mjs || status=$?
  kill $wm 2>/dev/null
  exit $status
'
