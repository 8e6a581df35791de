#!/usr/bin/env bash
# Builds everything and runs every test. Usage: scripts/test.sh [preset [ctest options...]]
# (preset: default, asan, tsan; options such as -R REGEX choose the tests)
# MAILSITE_WERROR=ON in the environment makes every compiler warning an error (CI).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
scripts/install-deps.sh
cmake --preset "$preset" -DMAILSITE_WERROR="${MAILSITE_WERROR:-OFF}" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" "${@:2}"
