#!/usr/bin/env bash
# Takes the screenshots of the wizard's pages: builds what is needed, runs the tests that
# drive the program in its windows on a private X server, and says where the PNGs are.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target wizard_tests quenlith simhost_tool
ctest --preset default -R 'QuenlithWindows' --output-on-failure
echo "screenshots: $(pwd)/build/default/screenshots"
ls build/default/screenshots
