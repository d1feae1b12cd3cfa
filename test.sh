#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with CTest. Exits non-zero when
# anything fails.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
source "$root/scripts/setup-debian.sh"
urokomer_install_missing "${UROKOMER_BUILD_PACKAGES[@]}" "${UROKOMER_RUN_PACKAGES[@]}" "${UROKOMER_DISPLAY_PACKAGES[@]}"
urokomer_build "$root"
cd "$root/build"
ctest --output-on-failure -j 2
