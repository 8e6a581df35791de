#!/usr/bin/env bash
# Builds the libFuzzer target of the section blob decoder with clang and runs it for a
# short fixed time from its seeds. Usage: scripts/fuzz-smoke.sh [seconds]  (default 20)
# Inputs go up to 1 MB, and the run has a memory limit and a time limit per input, so
# that a blob that costs far more than its own size to decode is reported as a fault.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
scripts/install-deps.sh clang
major="$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -1)"
scripts/install-deps.sh "libclang-rt-${major}-dev"

build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAILSITE_FUZZ=ON \
  -DMAILSITE_WERROR="${MAILSITE_WERROR:-OFF}" >/dev/null
cmake --build "$build" --target config_section_blob_fuzz -j4
corpus="$build/corpus/config_section_blob"
mkdir -p "$corpus"
"$build/bin/config_section_blob_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
  -max_len=1048576 -rss_limit_mb=1024 -malloc_limit_mb=64 -timeout=10 \
  "$corpus" agent/runtime/fuzz/seeds
