#!/usr/bin/env bash
# Kiv beside Chromium and GNOME Web: start-up with a URL, memory and idle CPU, one run.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
export KIV_BUILD_DIR=$build
bash tests/with-session.sh --wm node bench/compare/compare.mjs
