#!/usr/bin/env bash
# Tab benchmarks: the filter's cost per decision, and opening a tab beside a bare program.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
export KIV_BUILD_DIR=$build
[ -x "$build/bench/webviews/navigation_filter_bench" ] && "$build/bench/webviews/navigation_filter_bench"
bash tests/with-session.sh node bench/webviews/tab_open.mjs
