#!/usr/bin/env bash
# The demo. Until the agent runs end to end, it shows the agent's service host working
# under simhost: a sample service program on the host is started, paused, continued and
# stopped by the machine's service control manager, and its status reports and debug
# output are shown. Usage: scripts/demo.sh [machine directory] (default: a new temporary one)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target simhost_tool sample_service

bin="$PWD/build/release/bin"
export SIMHOST_DIR="${1:-$(mktemp -d "${TMPDIR:-/tmp}/demo.machine.XXXXXX")}"
simhost() { "$bin/simhost" "$@"; }

step() { printf '\n== %s\n' "$*"; }

step "The machine in $SIMHOST_DIR"
simhost init
# A machine given again keeps its service and adds this run to its history.
simhost service query Sample >/dev/null 2>&1 || simhost service create Sample --program "$bin/sample_service"

for control in start pause continue interrogate stop; do
  step "simhost service $control Sample"
  simhost service "$control" Sample --wait 30
  simhost service query Sample
done

step "Every status report the service made"
simhost service history Sample

step "What the service wrote to the debugger output"
cat "$SIMHOST_DIR/debug.log"
