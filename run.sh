#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program in its ready program folder
# build/app. Without a display it runs the program on a virtual display for a few seconds
# and saves a screenshot to build/app/screenshot.png.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
source "$root/scripts/setup-debian.sh"
urokomer_install_missing "${UROKOMER_BUILD_PACKAGES[@]}" "${UROKOMER_RUN_PACKAGES[@]}" "${UROKOMER_DISPLAY_PACKAGES[@]}"
urokomer_build "$root"

app="$root/build/app"
cd "$app"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec ./urokomer
fi

echo "No display: running the program on a virtual display for a few seconds."
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
# A desktop-like background, so the transparent widget and the side panel can be seen.
xsetroot -display "$display" -solid '#3a6ea5'
DISPLAY=$display ./urokomer &
program=$!
sleep 6
DISPLAY=$display import -window root "$app/screenshot.png"
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
echo "Screenshot saved to $app/screenshot.png"
