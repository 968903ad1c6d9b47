#!/usr/bin/env bash
# Cross-builds the Windows platform layer with MinGW-w64 and runs its tests under Wine.
# Usage: tests/windows/run.sh [build folder]   (default: build-windows)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-windows}
case "$build" in /*) ;; *) build=$root/$build ;; esac

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE="${KIV_WINDOWS_BUILD_TYPE:-Release}" >/dev/null
cmake --build "$build" -j"$(nproc)"

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)

# A prefix of its own each run: no state from an earlier run, nothing in the user's ~/.wine.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kiv-wine.XXXXXX")
export WINEPREFIX=$tmp/prefix
export HOME=$tmp/home
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko installers, no menu entries written into the throwaway home.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME" "$WINEPREFIX"

cleanup() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# The server and the prefix's own services are started here, detached from any pipe:
# otherwise the first program CTest runs to list the tests would pass its output pipe on
# to them and the listing would never see its end.
wineserver -p
"$wine" cmd /C exit >/dev/null 2>&1 </dev/null || true

ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 120
