#!/usr/bin/env bash
# Takes the screenshots of the wizard's pages, its dialogs and Setup's message box: builds
# what is needed, runs the tests that drive the programs in their windows on a private X
# server, and says where the PNGs are.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target wizard_tests quenlith setup setup_tests simhost_tool simhost_tests
ctest --preset default -R 'QuenlithWindows|SetupOnMachine.OnADisplay|DrawnMailDialog|DrawnMessageBox|DrawnFileDialog' \
  --output-on-failure
echo "screenshots: $(pwd)/build/default/screenshots"
ls build/default/screenshots
