#!/usr/bin/env bash
# Builds the libFuzzer target of the section blob decoder with clang and runs it for a
# short fixed time from its seeds. Usage: scripts/fuzz-smoke.sh [seconds]  (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
scripts/install-deps.sh

sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
  fi
}
install_missing clang
major="$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -1)"
install_missing "libclang-rt-${major}-dev"

build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAILSITE_FUZZ=ON >/dev/null
cmake --build "$build" --target config_section_blob_fuzz -j4
corpus="$build/corpus/config_section_blob"
mkdir -p "$corpus"
"$build/bin/config_section_blob_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
  "$corpus" agent/runtime/fuzz/seeds
