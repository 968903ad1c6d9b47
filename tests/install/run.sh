#!/usr/bin/env bash
# Kiv as a desktop application, checked with the desktop's own tools: the icons of the
# build; make install into a staged root (the tree, its entry and metainfo validated), the
# installed program and the build's program starting with the icon on their windows, make
# uninstall leaving nothing behind; make install into a prefix of its own, where the
# desktop's caches are refreshed, the desktop offers Kiv for web addresses and starts it
# from its entry; and make deb giving a package with the same files that lintian finds no
# error in.
#   tests/install/run.sh [BUILD_DIR]
set -uo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
name=com.kiv.browser
sizes=(16 24 32 48 64 128 256 512)

tmp=$(mktemp -d /tmp/kiv-install.XXXXXX)
stage=$tmp/stage
# The install writes its manifest into the build folder; a real install's one is put back.
manifest=$build/install_manifest.txt
[ -f "$manifest" ] && cp "$manifest" "$tmp/manifest.saved"
cleanup() {
  if [ -f "$tmp/manifest.saved" ]; then cp "$tmp/manifest.saved" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

passed=0 failed=0
check() {
  local what=$1
  shift
  local out
  if out=$("$@" 2>&1); then
    echo "ok - $what"
    passed=$((passed + 1))
  else
    echo "not ok - $what"
    [ -n "$out" ] && sed 's/^/    /' <<<"$out"
    failed=$((failed + 1))
  fi
}

# Pixel size of an image as WxH.
image_size() { identify -format '%wx%h' "$1"; }

build_icons() {
  local icons=$build/icons
  [ "$(image_size "$icons/32x32.png")" = 32x32 ] || { echo "32x32.png: $(image_size "$icons/32x32.png")"; return 1; }
  [ "$(image_size "$icons/128x128.png")" = 128x128 ] || { echo "128x128.png is not 128 px"; return 1; }
  [ "$(image_size "$icons/128x128@2x.png")" = 256x256 ] || { echo "128x128@2x.png is not 256 px"; return 1; }
  local ico
  ico=$(icotool --list "$icons/icon.ico") || return 1
  for s in 16 32 48 256; do
    grep -q -- "--width=$s --height=$s" <<<"$ico" || { echo "icon.ico has no $s px image: $ico"; return 1; }
  done
  local icns
  icns=$(icns2png --list "$icons/icon.icns") || return 1
  for s in 16x16 32x32 128x128 256x256 512x512; do
    grep -q "$s" <<<"$icns" || { echo "icon.icns has no $s image: $icns"; return 1; }
  done
}

# Every file and link of a tree, relative to it, one a line, sorted.
tree_list() { (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort); }

expected_tree() {
  local prefix=$1
  {
    echo "$prefix/bin/kiv"
    echo "$prefix/lib/kiv/kiv"
    echo "$prefix/share/applications/$name.desktop"
    for s in "${sizes[@]}"; do echo "$prefix/share/icons/hicolor/${s}x${s}/apps/$name.png"; done
    echo "$prefix/share/icons/hicolor/scalable/apps/$name.svg"
    echo "$prefix/share/metainfo/$name.metainfo.xml"
    echo "$prefix/share/doc/kiv/changelog.gz"
    echo "$prefix/share/doc/kiv/copyright"
  } | LC_ALL=C sort
}

installed_tree() {
  diff <(expected_tree usr/local) <(tree_list "$stage") || return 1
  local root=$stage/usr/local
  [ "$(readlink "$root/bin/kiv")" = ../lib/kiv/kiv ] || { echo "bin/kiv: $(readlink "$root/bin/kiv")"; return 1; }
  local kind
  kind=$(file -L "$root/bin/kiv")
  [ -x "$root/lib/kiv/kiv" ] && grep -q ELF <<<"$kind" || { echo "bin/kiv doesn't start an executable: $kind"; return 1; }
  # The tunnel lookup's first place: resources/ beside the executable.
  [ -d "$root/lib/kiv/resources" ] || { echo "no lib/kiv/resources"; return 1; }
  for s in "${sizes[@]}"; do
    local got
    got=$(image_size "$root/share/icons/hicolor/${s}x${s}/apps/$name.png")
    [ "$got" = "${s}x${s}" ] || { echo "the ${s}x${s} icon is $got"; return 1; }
  done
}

entry_names_the_command() {
  local entry=$1 command=$2
  grep -qxF "Exec=\"$command\" %u" "$entry" || { cat "$entry"; return 1; }
  grep -qxF "Icon=$name" "$entry" || { cat "$entry"; return 1; }
}

validate_entry() {
  local out
  out=$(desktop-file-validate "$1" 2>&1) || { echo "$out"; return 1; }
  [ -z "$out" ] || { echo "$out"; return 1; }
}

# The window icon must come from the tree under test, not from an installed copy.
window_icon() {
  XDG_DATA_DIRS=${data_dirs:-/usr/share} bash tests/with-session.sh node tests/install/window_icon.mjs "$@"
}

uninstalled() {
  make --no-print-directory uninstall BUILD_DIR="$build" DESTDIR="$stage" >/dev/null || return 1
  local left
  left=$(tree_list "$stage")
  [ -z "$left" ] || { echo "left behind: $left"; return 1; }
  [ ! -e "$stage/usr/local/lib/kiv" ] || { echo "lib/kiv is still there"; return 1; }
}

prefix=$tmp/prefix

# What a desktop built on GLib offers for https addresses, with the prefix on its data path.
https_handlers() { XDG_DATA_DIRS=$prefix/share:/usr/share gio mime x-scheme-handler/https 2>&1; }

desktop_caches() {
  [ -s "$prefix/share/icons/hicolor/icon-theme.cache" ] || { echo "no icon-theme.cache"; return 1; }
  grep -q "^x-scheme-handler/https=.*$name.desktop" "$prefix/share/applications/mimeinfo.cache" ||
    { echo "mimeinfo.cache doesn't name the entry"; return 1; }
  local handlers
  handlers=$(https_handlers)
  grep -q "$name.desktop" <<<"$handlers" || { echo "$handlers"; return 1; }
}

launched_from_entry() {
  data_dirs=$prefix/share:/usr/share window_icon --launch "$prefix/share/applications/$name.desktop" \
    "$prefix/share/icons/hicolor"
}

uninstalled_from_prefix() {
  make --no-print-directory uninstall BUILD_DIR="$build" >/dev/null || return 1
  local left
  left=$(tree_list "$prefix" | grep -v -e '^share/icons/hicolor/icon-theme.cache$' -e '^share/applications/mimeinfo.cache$')
  [ -z "$left" ] || { echo "left behind: $left"; return 1; }
  ! grep -q "$name" "$prefix/share/applications/mimeinfo.cache" || { echo "mimeinfo.cache still names Kiv"; return 1; }
  local handlers
  handlers=$(https_handlers)
  ! grep -q "$name.desktop" <<<"$handlers" || { echo "$handlers"; return 1; }
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/package/kiv_${version}_amd64.deb

package_files() {
  local listing
  listing=$(dpkg-deb -c "$deb") || return 1
  # dpkg-deb -c: the mode first, the path sixth, a link's target after "->".
  diff <(expected_tree usr) <(awk '$1 !~ /^d/ { print $6 }' <<<"$listing" | sed 's|^\./||' | LC_ALL=C sort) ||
    return 1
  grep -q '^d.* \./usr/lib/kiv/resources/$' <<<"$listing" || { echo "no usr/lib/kiv/resources/"; return 1; }
  grep -q ' \./usr/bin/kiv -> \.\./lib/kiv/kiv$' <<<"$listing" || { echo "usr/bin/kiv is not the link"; return 1; }
}

package_depends() {
  local depends
  depends=$(dpkg-deb --field "$deb" Depends)
  grep -q 'libwebkitgtk-6.0-4' <<<"$depends" && grep -q 'libgtk-4-1' <<<"$depends" ||
    { echo "Depends: $depends"; return 1; }
}

no_lintian_error() {
  local out
  out=$(lintian --allow-root --tag-display-limit 0 "$deb" 2>&1)
  echo "$out"
  ! grep -q '^E:' <<<"$out"
}

check "the build's icons: the five packaging files at their sizes" build_icons
check "make install DESTDIR= puts down the whole tree" \
  make --no-print-directory install BUILD_DIR="$build" DESTDIR="$stage"
check "the installed tree: executable, command link, entry, every icon size, metainfo" installed_tree
check "the installed entry validates" validate_entry "$stage/usr/local/share/applications/$name.desktop"
check "the installed entry starts the installed command with the icon's theme name" \
  entry_names_the_command "$stage/usr/local/share/applications/$name.desktop" /usr/local/bin/kiv
check "the installed metainfo validates" \
  appstreamcli validate --no-net "$stage/usr/local/share/metainfo/$name.metainfo.xml"
check "the installed program's window has Kiv's icon" \
  window_icon "$stage/usr/local/bin/kiv" "$stage/usr/local/share/icons/hicolor"
check "the build's program's window has Kiv's icon" window_icon "$build/kiv" "$build/icons/hicolor"
check "make uninstall removes it all" uninstalled

check "make install PREFIX= into a prefix of its own" \
  make --no-print-directory install BUILD_DIR="$build" PREFIX="$prefix"
check "the install refreshed the desktop's caches, which offer Kiv for https" desktop_caches
check "the entry starts Kiv with its icon, as a launcher starts it" launched_from_entry
check "make uninstall removes it and the refreshed caches forget it" uninstalled_from_prefix

start=$(date +%s)
check "make deb builds $deb" make --no-print-directory -o build deb BUILD_DIR="$build"
echo "# make deb took $(($(date +%s) - start)) s"
check "the package holds the same files under /usr" package_files
check "the package depends on the libraries dpkg-shlibdeps found" package_depends
mkdir -p "$tmp/deb"
dpkg-deb -x "$deb" "$tmp/deb" 2>/dev/null
check "the package's entry validates" validate_entry "$tmp/deb/usr/share/applications/$name.desktop"
check "the package's entry starts /usr/bin/kiv" \
  entry_names_the_command "$tmp/deb/usr/share/applications/$name.desktop" /usr/bin/kiv
check "lintian finds no error in the package" no_lintian_error

echo "install: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
