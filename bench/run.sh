#!/usr/bin/env bash
# Benchmarks: whole-program figures under a display of their own. Not part of make test.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
export KIV_BUILD_DIR=$build
bash tests/with-session.sh node bench/startup/startup.mjs
bash bench/compare/run.sh "$build"
bash bench/load/run.sh "$build"
bash bench/newtab/run.sh "$build"
for b in "$build"/bench/*/*_bench; do [ -x "$b" ] && "$b"; done
true
