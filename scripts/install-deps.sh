#!/usr/bin/env bash
# Installs what building and testing need on Debian 12, and nothing that is already there.
# Safe to run again: it asks apt only for missing packages and runs npm ci only when the
# lock file changed since the last install. With --packaging it brings only the tools that
# build and check the Debian package and the install tree; with --bench only the browsers the
# benchmarks measure Kiv against, which neither building, running nor testing needs.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ cmake make pkg-config git
  libwebkitgtk-6.0-dev libgtk-4-dev libsoup-3.0-dev nlohmann-json3-dev libicu-dev
  libsodium-dev libsecret-1-dev libbrotli-dev libsqlite3-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth xdotool imagemagick x11-xkb-utils x11-utils openbox xcompmgr
  dbus-daemon dbus-x11 libglib2.0-bin gnome-keyring iproute2
  microsocks desktop-file-utils minisign openssl dunst
  librsvg2-bin icnsutils icoutils
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix wine64 wine
)
packaging=0
[ "${1:-}" = --packaging ] && packaging=1
if [ $packaging = 1 ]; then
  packages=(dpkg-dev file lintian appstream desktop-file-utils x11-utils imagemagick xdotool xvfb
    xauth dbus-daemon)
fi
# Like --packaging: packages from apt only, no npm.
if [ "${1:-}" = --bench ]; then
  packaging=1
  packages=(chromium epiphany-browser)
fi
if [ "${KIV_SKIP_WINDOWS:-}" = 1 ]; then
  packages=("${packages[@]/g++-mingw-w64-x86-64-posix/}")
  packages=("${packages[@]/wine64/}")
  packages=("${packages[@]/wine/}")
fi

missing=()
# Node.js may come from elsewhere than Debian (the interface's build needs version 20 or
# later); ask apt for it only when there is none.
if [ $packaging = 0 ]; then
  command -v node >/dev/null 2>&1 || missing+=(nodejs)
  command -v npm >/dev/null 2>&1 || missing+=(npm)
fi
for p in "${packages[@]}"; do
  [ -n "$p" ] || continue
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "[deps] installing: ${missing[*]}" >&2
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q >&2
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
fi

[ $packaging = 1 ] && exit 0

# npm: the interface's packages and the end-to-end tests' packages.
for dir in ui tests/e2e tests/url/reference; do
  [ -f "$dir/package-lock.json" ] || continue
  stamp="$dir/node_modules/.kiv-lock-stamp"
  if [ ! -f "$stamp" ] || ! cmp -s "$dir/package-lock.json" "$stamp"; then
    echo "[deps] npm ci in $dir" >&2
    (cd "$dir" && npm ci --no-audit --no-fund >&2)
    cp "$dir/package-lock.json" "$stamp"
  fi
done
