#!/usr/bin/env bash
# Installs what Tessel needs, builds it and starts the window.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
tessel_install_packages
tessel_build build -DCMAKE_BUILD_TYPE=Release
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display here: starting Tessel on a virtual display (xvfb-run); stop it with Ctrl+C."
  echo "To see the window, run this command in a desktop session."
  exec xvfb-run -a "$tessel_root/build/tessel"
fi
exec "$tessel_root/build/tessel"
