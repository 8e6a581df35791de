#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing:
# the toolkit of the window host, and the private X server, input and screenshot tools of
# the tests that look at what is drawn, the font the windows are drawn in, and a window
# manager for the tests of title bars.
# Usage: scripts/install-deps.sh [extra package]...
set -euo pipefail
packages=(cmake ninja-build g++ libsqlite3-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
          libfltk1.3-dev xvfb xdotool imagemagick x11-utils fonts-urw-base35 openbox "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
