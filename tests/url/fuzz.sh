#!/usr/bin/env bash
# Builds the URL parser's libFuzzer target with clang (the main build uses GCC, which has
# no libFuzzer) and runs it for a bounded time. Exits 77, a skip for CTest, when clang++
# or its fuzzer runtime is missing.
#
#   tests/url/fuzz.sh <source dir> <work dir> [seconds]
set -euo pipefail
src=$1
work=$2
seconds=${3:-20}

cxx=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$cxx" ]; then
  echo "SKIP: clang++ not found (install clang and libclang-rt-14-dev)"
  exit 77
fi
mkdir -p "$work/corpus" "$work/seeds"

# Probe the sanitizer and fuzzer runtimes before blaming the parser for a failed build.
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
  > "$work/probe.cpp"
if ! "$cxx" -fsanitize=fuzzer,address "$work/probe.cpp" -o "$work/probe" 2> "$work/probe.log"; then
  echo "SKIP: $cxx cannot link -fsanitize=fuzzer,address (libclang-rt-14-dev missing?)"
  cat "$work/probe.log"
  exit 77
fi

# shellcheck disable=SC2046
"$cxx" -std=c++2b -O1 -g -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -isystem "$src/tests/url/fuzz_compat" -I "$src/src" $(pkg-config --cflags icu-uc) \
  "$src"/src/url/*.cpp "$src/src/base/split.cpp" "$src/tests/url/fuzz_url.cpp" \
  -o "$work/fuzz_url" $(pkg-config --libs icu-uc)

# Seeds: the differential corpus's inputs, JSON quoting and all.
i=0
while IFS= read -r line; do
  case "$line" in '#'* | '') continue ;; esac
  line=${line#[}
  line=${line#\"}
  printf '%s' "${line%%\"*}" > "$work/seeds/$i"
  i=$((i + 1))
done < "$src/tests/url/corpus.txt"

"$work/fuzz_url" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
  -dict="$src/tests/url/fuzz_url.dict" \
  -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "$work/seeds"
