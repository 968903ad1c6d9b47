#!/usr/bin/env bash
# Runs end-to-end test files against the real program:
#   bash tests/e2e/run.sh [build-dir] [tests/e2e/x.test.mjs ...]   (no files: every file)
# Every file gets a display, a window manager, a D-Bus session and a network namespace of its
# own, so files never share the keyboard focus, the pointer, the window manager or the
# tunnel's fixed port, and run side by side: KIV_E2E_JOBS of them at once (default 4).
set -uo pipefail
cd "$(dirname "$0")/../.."
build=build
if [ $# -gt 0 ] && [[ $1 != *.mjs ]]; then build=$1; shift; fi
export KIV_BUILD_DIR=$build
# A sanitized build (make asan) runs its programs under the environment it was built for.
if [ -f "$build/sanitize.env" ]; then
  set -a
  . "$build/sanitize.env"
  set +a
fi
# A program that crashes leaves its core dump in its folder under $build/e2e-cores, where the
# system's core pattern is a plain file name; the harness reports it with the backtrace.
ulimit -c unlimited 2>/dev/null || ulimit -c "$(ulimit -H -c)" 2>/dev/null || true
files=("$@")
[ ${#files[@]} -gt 0 ] || files=(tests/e2e/*.test.mjs)
jobs=${KIV_E2E_JOBS:-4}

# A network namespace needs root, or a user namespace for anyone else. Without either, the
# files share the host's loopback and its port 10808, so they can only run one at a time.
namespace=()
if unshare -n true 2>/dev/null; then
  namespace=(unshare -n)
elif unshare -rn true 2>/dev/null; then
  namespace=(unshare -rn)
else
  echo "run.sh: no private network namespace here (unshare -n and unshare -rn both fail);" \
    "the files share this machine's loopback and run one at a time" >&2
  jobs=1
fi

logs=$(mktemp -d /tmp/kiv-e2e-logs.XXXXXX)
trap 'rm -rf "$logs"' EXIT

run_file() {
  local inner='bash tests/with-session.sh --wm node --test --test-reporter=spec --test-concurrency=1 --test-timeout=300000 "$0"'
  if [ ${#namespace[@]} -gt 0 ]; then
    "${namespace[@]}" bash -c "ip link set lo up && $inner" "$1"
  else
    bash -c "$inner" "$1"
  fi
}

declare -A started=() names=() outputs=()
failed=()
finish() {
  local pid=$1 status=$2 file=${names[$1]}
  local took=$((SECONDS - ${started[$1]}))
  echo "=== $file ($( [ "$status" = 0 ] && echo passed || echo "FAILED, status $status" ), ${took}s)"
  cat "${outputs[$pid]}"
  [ "$status" = 0 ] || failed+=("$file")
  unset "names[$pid]" "started[$pid]" "outputs[$pid]"
}
reap() {
  local pid status
  wait -n -p pid "${!names[@]}"
  status=$?
  finish "$pid" "$status"
}

n=0
for file in "${files[@]}"; do
  while [ ${#names[@]} -ge "$jobs" ]; do reap; done
  n=$((n + 1))
  run_file "$file" >"$logs/$n.log" 2>&1 &
  pid=$!
  names[$pid]=$file
  started[$pid]=$SECONDS
  outputs[$pid]=$logs/$n.log
done
while [ ${#names[@]} -gt 0 ]; do reap; done

if [ ${#failed[@]} -gt 0 ]; then
  echo "run.sh: ${#failed[@]} of ${#files[@]} files failed: ${failed[*]}" >&2
  exit 1
fi
echo "run.sh: all ${#files[@]} files passed"
