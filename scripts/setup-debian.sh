#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the program need, only
# those that are missing, through sudo when not run as root. Sourced by run.sh and test.sh.

UROKOMER_BUILD_PACKAGES=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libgl-dev
  qt6-base-private-dev libsqlcipher-dev libcpp-httplib-dev libxcb1-dev liblitehtml-dev
  libpulse-dev libsndfile1-dev
)
# Sound playback of mp3 through Qt's GStreamer back end, and the fonts the windows use.
UROKOMER_RUN_PACKAGES=(
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  fonts-dejavu-core
)
# A virtual display and the X tools that look at the program from outside.
UROKOMER_DISPLAY_PACKAGES=(
  xvfb xdotool x11-utils x11-xserver-utils imagemagick
)
# The other desktops the display tests run the program on: an X compositing manager, and a
# Wayland compositor with XWayland, with Qt's Wayland platform that the program must not take
# there.
UROKOMER_DESKTOP_TEST_PACKAGES=(
  xcompmgr weston xwayland qt6-wayland
)

# The sanitizer and fuzzer builds; the test that serves the school folder with nginx (started
# by the test on a free loopback port with its own configuration); the Debian package's test
# (the library scan of CPack, lintian, the menu entry's check, systemd-analyze on the school
# server's unit); prlimit, which starts the school server with few file handles; the private
# sound server that the player's test and the bell benchmark play to; strace, which counts the
# program's writes to disk at start; chromium, in which the school server's status page is read;
# the school benchmark's network namespaces (iproute2) and each of its PCs' own wall clock
# (libfaketime).
UROKOMER_TEST_PACKAGES=(
  clang libclang-rt-14-dev
  nginx
  pulseaudio pulseaudio-utils
  dpkg-dev lintian desktop-file-utils systemd
  util-linux
  strace
  chromium
  iproute2 libfaketime
)

# A headless browser whose pictures of the menu test pages stand beside the program's in
# docs/screenshots (scripts/menu_page_sheets.sh); nothing of it is built in or installed with
# the program.
UROKOMER_SCREENSHOT_PACKAGES=(
  chromium
)

urokomer_install_missing() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures and builds into build/ (warnings are errors), which also assembles build/app.
urokomer_build() {
  local root=$1
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUROKOMER_WERROR=ON >/dev/null
  cmake --build "$root/build" -j "$(nproc)"
}
