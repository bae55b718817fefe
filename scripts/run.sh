#!/usr/bin/env bash
# Installs what Tessel needs, builds the window and starts it.
#   scripts/run.sh [FILE]
# Builds only the window program, in the build folder and configuration
# that scripts/test.sh uses, so that the tests' build after it compiles only
# the tests.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
tessel_install_packages
tessel_build "${tessel_release_build[@]}" -- tessel
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$tessel_root/build/tessel" "$@"
fi

echo "No display here: starting Tessel on a virtual display (xvfb-run); stop it with Ctrl+C."
echo "To see the window, run this command in a desktop session."
# Stopped itself, xvfb-run ends neither Xvfb nor the window: it runs in a
# process group of its own, which stopping this script stops whole, and
# keeps its display's key in a folder of this script's.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
set -m
xvfb-run -a -f "$work/Xauthority" "$tessel_root/build/tessel" "$@" &
window=$!
set +m
stop_window() {
  trap - INT TERM HUP
  kill -TERM -- "-$window" 2>/dev/null || true
  wait "$window" 2>/dev/null || true
}
trap 'stop_window; exit 130' INT
trap 'stop_window; exit 143' TERM
trap 'stop_window; exit 129' HUP
wait "$window"
