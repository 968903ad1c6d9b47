#!/usr/bin/env bash
# The new-tab page at rest and typing on it, beside a bare GTK 4 + WebKitGTK window, one run.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
export KIV_BUILD_DIR=$build
bash tests/with-session.sh --wm node bench/newtab/newtab.mjs
