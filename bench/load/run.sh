#!/usr/bin/env bash
# A heavy page's load beside the engine's bare view, GNOME Web and Chromium; memory coming back
# after tabs close, and 100 tabs with six of them live. One run, under a display of its own.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
export KIV_BUILD_DIR=$build
bash tests/with-session.sh --wm node bench/load/load.mjs
bash tests/with-session.sh --wm node bench/load/memory.mjs
bash tests/with-session.sh --wm node bench/load/tabs.mjs
