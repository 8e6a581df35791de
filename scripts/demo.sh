#!/usr/bin/env bash
# The demo: Tarnwick's night. It builds the agent and the simhost tool, makes a machine
# from examples/ (an organisation with mailboxes and the agent's KestData configuration),
# installs Tarnwick as a service and lets the virtual clock carry it across midnight into
# Monday, a day of its weekly schedule. Once the run has finished it stops the service and
# shows the event log, Alice Archer's mailbox with its "System Cleanup" tree, and the
# report mail she was sent.
# Usage: scripts/demo.sh [machine directory] (default: a new temporary one)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target simhost_tool tarnwick

bin="$PWD/build/release/bin"
export SIMHOST_DIR="${1:-$(mktemp -d "${TMPDIR:-/tmp}/demo.machine.XXXXXX")}"
simhost() { "$bin/simhost" "$@"; }

step() { printf '\n== %s\n' "$*"; }

step "A machine in $SIMHOST_DIR, made from examples/"
simhost init
# The mailboxes' item ages count from Sunday 10 March 2024.
simhost clock set 2024-03-10T12:00:00
simhost org load examples/organisation.json
simhost kestdata set examples/kestdata.json
simhost kestdata show
if simhost service query Tarnwick >/dev/null 2>&1; then
  simhost service stop Tarnwick --wait 60 >/dev/null 2>&1 || true
else
  simhost service create Tarnwick --program "$bin/tarnwick"
fi

step "Two minutes to midnight, the clock at 60 times real speed; Tarnwick starts"
simhost clock set 2024-03-10T23:58:00 --rate 60
simhost service start Tarnwick --wait 60
simhost service query Tarnwick

step "Waiting for the run after midnight (its first timer tick comes five minutes on)"
summary="The Sorvane Agent has completed processing mailboxes"
for _ in $(seq 1 120); do
  simhost eventlog list --source Tarnwick --json | grep -q "$summary" && break
  sleep 0.5
done
simhost eventlog list --source Tarnwick --json | grep -q "$summary" || { echo "no run within a minute" >&2; exit 1; }
simhost clock show

step "simhost service stop Tarnwick"
simhost service stop Tarnwick --wait 60
simhost service query Tarnwick

step "The agent's events"
simhost eventlog list --source Tarnwick

step "Alice Archer's mailbox: old items moved into \"System Cleanup\", her report in the Inbox"
simhost mailbox show "Alice Archer"

step "The report mail she was sent"
# Each submission is a line with its time and sender and the indented lines after it.
simhost mail list | awk '
  /^[^ ]/ { if (block ~ /Alice Archer/ && block ~ /subject: Sorvane Report/) printf "%s", block; block = "" }
  { block = block $0 "\n" }
  END { if (block ~ /Alice Archer/ && block ~ /subject: Sorvane Report/) printf "%s", block }'
