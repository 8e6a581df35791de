#!/usr/bin/env bash
# Builds the libFuzzer targets of the readers of outside input with clang and runs each for
# a short fixed time from its seeds. Usage: scripts/fuzz-smoke.sh [seconds]  (default 20,
# for each target). Each run has a memory limit, a limit on any one allocation and a time
# limit per input; the targets also stop when an input costs more memory than a small
# multiple of its own size, so such an input is reported as a fault like a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
scripts/install-deps.sh clang
major="$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -1)"
scripts/install-deps.sh "libclang-rt-${major}-dev"

build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAILSITE_FUZZ=ON \
  -DMAILSITE_WERROR="${MAILSITE_WERROR:-OFF}" >/dev/null

# target, seeds, longest input, memory limit (MB), largest single allocation (MB)
targets=(
  "config_section_blob_fuzz agent/runtime/fuzz/seeds 1048576 1024 64"
  "organisation_file_fuzz simhost/tool/fuzz/seeds/organisation 65536 1024 64"
  "kestdata_values_fuzz simhost/tool/fuzz/seeds/kestdata 65536 1024 64"
  "config_file_fuzz monitor/fuzz/seeds/config 65536 1024 64"
  "event_record_fuzz monitor/fuzz/seeds/records 65536 1024 64"
  "export_row_fuzz wizard/fuzz/seeds 65536 1024 64"
)
names=()
for entry in "${targets[@]}"; do names+=("${entry%% *}"); done
cmake --build "$build" --target "${names[@]}" -j4
for entry in "${targets[@]}"; do
  read -r name seeds maxLen rss malloc <<<"$entry"
  corpus="$build/corpus/${name%_fuzz}"
  mkdir -p "$corpus"
  echo "== $name"
  "$build/bin/$name" -max_total_time="$seconds" -print_final_stats=1 \
    -max_len="$maxLen" -rss_limit_mb="$rss" -malloc_limit_mb="$malloc" -timeout=10 \
    "$corpus" "$seeds"
done
