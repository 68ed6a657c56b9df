#!/usr/bin/env bash
# Builds the grammar fuzz target with clang++-14 (parser sources only, no libpq) into the
# build folder and runs it for a bounded time. A crash or sanitizer report fails the test.
#   run.sh SOURCE_ROOT OUT_DIR
set -euo pipefail
root="$1"
out="$2"
if ! command -v clang++-14 >/dev/null 2>&1; then
  echo "SKIP: clang++-14 is not installed, so the grammar fuzz run cannot be built"
  exit 77
fi
src="$root/cloud/src"
mkdir -p "$out/corpus"
clang++-14 -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$src" "$src/rest/fuzz/grammar_fuzz.cpp" "$src/rest/grammar.cpp" "$src/rest/url.cpp" \
  "$src/rest/request.cpp" -o "$out/grammar_fuzz"
cp -n "$src/rest/fuzz/seeds/"* "$out/corpus/" 2>/dev/null || true
cd "$out"
./grammar_fuzz -max_total_time="${NERITH_FUZZ_SECONDS:-20}" -rss_limit_mb=1024 -timeout=10 \
  -max_len=4096 -print_final_stats=1 corpus
