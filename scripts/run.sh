#!/usr/bin/env bash
# Installs what Tessel needs, builds it and starts the window.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
tessel_install_packages
tessel_build build -DCMAKE_BUILD_TYPE=Release
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display here: starting Tessel on a virtual one (xvfb-run)."
  echo "To see it, run on a desktop session, or: xvfb-run -a $tessel_root/build/tessel"
  exec xvfb-run -a "$tessel_root/build/tessel"
fi
exec "$tessel_root/build/tessel"
