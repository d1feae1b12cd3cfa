#!/usr/bin/env bash
# Contact sheets of the menu test pages in docs/screenshots: each page as the program's menu
# page view paints it, as a plain Qt text view (QTextDocument) paints it, and as a headless
# browser does, side by side, all 480 pixels wide. The browser runs in a network namespace of
# its own with no network at all, so that it reaches nothing but the page's file.
#   scripts/menu_page_sheets.sh [build folder, default build]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
source "$root/scripts/setup-debian.sh"
urokomer_install_missing "${UROKOMER_DISPLAY_PACKAGES[@]}" "${UROKOMER_SCREENSHOT_PACKAGES[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$root/tests/data/menu"
pages=(
  "sample_menu|$root/tools/server-sample/menu/01.09.2025.ini|windows-1251"
  "office_export|$data/office_export.html|utf-8"
  "nested_tables|$data/nested_tables.html|utf-8"
  "long_text|$data/long_text.html|utf-8"
  "windows1251|$data/windows1251.html|windows-1251"
)
browser() {
  # As root the browser runs only without its sandbox; the namespace keeps it off the network.
  unshare --net -- chromium --headless --no-sandbox --disable-gpu --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --hide-scrollbars --user-data-dir="$work/profile" --window-size=480,"$2" --screenshot="$3" \
    "file://$1" >/dev/null 2>&1
}
for entry in "${pages[@]}"; do
  IFS='|' read -r name path charset <<<"$entry"
  cp "$path" "$work/$name.html" # the browser takes the page by its name's ending
  QT_QPA_PLATFORM=offscreen "$build/bench/bench_menu_page" picture "$path" "$charset" "$work/$name.view.png"
  QT_QPA_PLATFORM=offscreen "$build/bench/bench_menu_page" textpicture "$path" "$charset" "$work/$name.text.png"
  height=$(identify -format '%h' "$work/$name.view.png")
  browser "$work/$name.html" "$height" "$work/$name.browser.png"
  montage -label 'menu page view' "$work/$name.view.png" -label 'QTextDocument' "$work/$name.text.png" \
    -label 'headless browser' "$work/$name.browser.png" -tile 3x1 -geometry +8+8 -font DejaVu-Sans -pointsize 14 \
    "$root/docs/screenshots/menu_$name.png"
  echo "docs/screenshots/menu_$name.png"
done
