#!/bin/bash
# The house's rules of structure and naming, checked on the source tree at ROOT (default: the
# project):
#  - no two folders of src/ include each other: dependencies point one way only;
#  - only the program object (src/shell_ui/program.*) knows the windows: no other file reaches
#    into a window through the program's window pointers (`settingsWindow->`);
#  - a folder whose name ends in _ui holds windows and widgets (the GUI library), every other
#    folder of src/ is logic (Qt Core and Network only): a logic file includes no widget, picture,
#    player or web view header and no header of a _ui folder, and each folder's CMakeLists.txt
#    adds its sources to its own kind's library only. The helper programs are executables of
#    their own, outside both libraries: sound/sound_helper/ plays over Qt Multimedia by design
#    and is exempt from the logic rule;
#  - no identifier in src/ or tests/ is a form designer's numbered name (`CheckBox5`,
#    `Rectangle16`, `TForm3`) or a transliterated word (`Zvon`, `shem_num`); text in string
#    and character literals is what files and the wire say, and is not looked at.
# Prints each breach with the files behind it and exits 1 when there is one.
#
#   tests/layout/check_layout.sh [ROOT]
#   tests/layout/check_layout.sh --self-test   # the check fails on a tree made to break it
set -u

check() {
    local root=$1 failed=0 edges pairs reaches
    edges=$(cd "$root" && grep -rHo '^#include "[a-z_]*/[^"]*"' src | sed -E 's#^src/([a-z_]+)/[^:]*:\#include "([a-z_]+)/.*#\1 \2 &#' |
        awk '$1 != $2')
    pairs=$(echo "$edges" | awk '{print $1, $2}' | sort -u | awk '{seen[$1" "$2]=1} END {for (e in seen) {split(e, p, " "); if (p[1] < p[2] && (p[2]" "p[1]) in seen) print p[1], p[2]}}' | sort)
    while read -r a b; do
        [ -z "$a" ] && continue
        failed=1
        echo "folders include each other: $a <-> $b"
        echo "$edges" | awk -v a="$a" -v b="$b" '($1 == a && $2 == b) || ($1 == b && $2 == a) {$1 = ""; $2 = ""; print "   " $0}'
    done <<<"$pairs"
    reaches=$(cd "$root" && grep -rnE '\b(clockWidget|timetableWindow|settingsWindow|sidePanel|messageWindow|freeRoomsWindow)->' src --include='*.cpp' --include='*.h' | grep -v '^src/shell_ui/program\.\(h\|cpp\):')
    if [ -n "$reaches" ]; then
        failed=1
        echo "reaches into a window outside the program object:"
        echo "$reaches" | sed 's/^/   /'
    fi
    gui=$(cd "$root" && gui_in_logic)
    if [ -n "$gui" ]; then
        failed=1
        echo "logic files that include a GUI header:"
        echo "$gui" | sed 's/^/   /'
    fi
    libraries=$(cd "$root" && wrong_library)
    if [ -n "$libraries" ]; then
        failed=1
        echo "folders that add sources to the other kind's library:"
        echo "$libraries" | sed 's/^/   /'
    fi
    names=$(cd "$root" && badly_named src tests)
    if [ -n "$names" ]; then
        failed=1
        echo "names that do not say what they are:"
        echo "$names" | sed 's/^/   /'
    fi
    return $failed
}

# Helper programs of their own that a logic folder holds: they link what the libraries must not.
EXEMPT_FROM_LOGIC='src/sound/sound_helper/'
# Headers of Qt Gui, Widgets, Multimedia and WebEngine that a logic file must not include.
GUI_HEADERS='Q(Widget|Label|Application|GuiApplication|Pixmap|Image|Color|Painter|Rgb|Font|FontMetrics|Clipboard|DesktopServices|MediaPlayer|AudioOutput|Icon|Screen|Window|Dialog|MessageBox|PushButton|LineEdit|ComboBox|CheckBox|Layout|[HVG]BoxLayout|GridLayout|Frame|GroupBox|TableWidget|PlainTextEdit|WebEngineView|KeyEvent|MouseEvent|PaintEvent|Cursor|Palette|Brush|Pen|Movie)|qrgb\.h|Qt(Widgets|Gui|Multimedia|WebEngine[A-Za-z]*)(/.*)?'

# Prints file:line: text for every include of a GUI header, or of a header of a _ui folder, in a
# logic folder of src/.
gui_in_logic() {
    find src -mindepth 2 \( -name '*.cpp' -o -name '*.h' \) -print 2>/dev/null |
        grep -Ev '^src/[a-z_]+_ui/' | grep -Fv "$EXEMPT_FROM_LOGIC" |
        xargs -r grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*(<('"$GUI_HEADERS"')>|"[a-z_]+_ui/)'
}

# Prints each folder's CMakeLists.txt line that adds sources to the library of the other kind.
wrong_library() {
    local list folder
    for list in src/*/CMakeLists.txt; do
        [ -f "$list" ] || continue
        folder=$(basename "$(dirname "$list")")
        case $folder in
        *_ui) grep -Hn 'urokomer_logic' "$list" | grep -E 'target_sources|target_link_libraries' ;;
        *) grep -Hn 'urokomer_gui' "$list" | grep -E 'target_sources|target_link_libraries' ;;
        esac
    done
}

# Numbered names of form designer controls, and transliterated words the code once used.
DESIGNER='T?Form[0-9]+|s?(Label|CheckBox|ComboBox|Rectangle|TrackBar|Timer|Image|ImageList|GroupBox|RadioButton|Button|Edit|Memo|MenuItem|PopupMenu|StringGrid|ScrollBox|WebBrowser|MediaPlayer|ListView|DateEdit|Calendar|Arc|Circle)[0-9]+[A-Za-z]*|Rct_[A-Za-z_0-9]+|PopupVCL[A-Za-z]*|mas_popup_men'
TRANSLITERATED='[Zz]von|DenNed|[Ss]hema[A-Za-z_]*|Rasp[A-Za-z]*|rasp|SchitDan|ZapisDan|Dial|ServLockal|PologSwitch|DejstvSwitch|Pereschet_num_ur|ZaprosHTTP|PoiskKab|YachRaskCreate|ShirColon|KoordPlashek|DobVCombo|SbrosVidelen|kol_[a-z]+|max_ur|nul_ur|tek_spis|shem_num|star_status|start_prog|stop_obnov_spis|zakonch[0-9]|napr_kart|combo_vibor|dat_vibor|Soob[A-Za-z0-9]*|soobsen|vibr_dat|del_slesh'

# Prints file:line: text for every line of the C++ files under the given folders that names
# one, with string and character literals blanked out first. Comments are looked at too, but
# for the text they quote in double quotes (a file's or the wire's own words).
badly_named() {
    find "$@" \( -name '*.cpp' -o -name '*.h' \) -not -path 'tests/layout/*' -print0 2>/dev/null |
        xargs -0 -r perl -ne '
            BEGIN { $bad = qr/\b(?:'"$DESIGNER|$TRANSLITERATED"')\b/ }
            my $line = $_;
            s{("(?:[^"\\]|\\.)*")|(\x27(?:[^\x27\\]|\\.)\x27)|(//.*$)}{defined $3 ? $3 =~ s/"[^"]*"//gr : q()}ge;
            print "$ARGV:$.: $line" if /$bad/;
            close ARGV if eof;'
}

if [ "${1:-}" = "--self-test" ]; then
    tree=$(mktemp -d)
    trap 'rm -rf "$tree"' EXIT
    mkdir -p "$tree/src/a" "$tree/src/b" "$tree/src/shell_ui"
    printf '#include "b/b.h"\n' >"$tree/src/a/a.cpp"
    printf '#include "a/a.h"\n' >"$tree/src/b/b.cpp"
    printf 'void f() { program_.settingsWindow->show(); }\n' >"$tree/src/a/window.cpp"
    printf 'void g() { settingsWindow->show(); }\n' >"$tree/src/shell_ui/program.cpp"
    mkdir -p "$tree/tests/b"
    printf 'void h() { CheckBox5->setChecked(true); }\nint shem_num = 0;\n// as `Soob` did\n' >"$tree/tests/b/test_named.cpp"
    printf 'const char *list = "spisok.ini", *hello = "conecZvon", *form = "TForm3"; // "rasp||" marks it\n' \
        >"$tree/src/b/wire_names.cpp"
    # A logic folder that includes a widget, a Qt Gui header and a _ui folder's header, and adds
    # to the GUI library; a _ui folder that adds to the logic library. A _ui file and the sound
    # helper may include widgets and players.
    mkdir -p "$tree/src/c_ui" "$tree/src/sound/sound_helper"
    printf '#include <QString>\n#include <QWidget>\n' >"$tree/src/a/widget_user.cpp"
    printf '#pragma once\n#include <QtGui/QColor>\n#include "c_ui/view.h"\n' >"$tree/src/a/colours.h"
    printf '#include <QWidget>\n' >"$tree/src/c_ui/view.cpp"
    printf '#include <QMediaPlayer>\n' >"$tree/src/sound/sound_helper/player.cpp"
    printf 'target_sources(urokomer_gui PRIVATE a.cpp)\n' >"$tree/src/a/CMakeLists.txt"
    printf 'target_sources(urokomer_logic PRIVATE b.cpp)\n' >"$tree/src/b/CMakeLists.txt"
    printf 'target_sources(urokomer_logic PRIVATE view.cpp)\n' >"$tree/src/c_ui/CMakeLists.txt"
    out=$(check "$tree")
    grep -q 'src/a/widget_user.cpp:2:' <<<"$out" && grep -q 'src/a/colours.h:2:' <<<"$out" &&
        grep -q 'src/a/colours.h:3:' <<<"$out" && ! grep -q 'widget_user.cpp:1:' <<<"$out" &&
        ! grep -q 'src/c_ui/view.cpp' <<<"$out" && ! grep -q 'sound_helper/player.cpp' <<<"$out" &&
        grep -q 'src/a/CMakeLists.txt:1:' <<<"$out" && grep -q 'src/c_ui/CMakeLists.txt:1:' <<<"$out" &&
        ! grep -q 'src/b/CMakeLists.txt' <<<"$out" ||
        { echo "the check missed a GUI header or library in a logic folder, or saw one that is not:"; echo "$out"; exit 1; }
    grep -q 'folders include each other: a <-> b' <<<"$out" && grep -q 'src/a/window.cpp' <<<"$out" &&
        ! grep -q 'src/shell_ui/program.cpp' <<<"$out" && grep -q 'test_named.cpp:1:' <<<"$out" &&
        grep -q 'test_named.cpp:2:' <<<"$out" && grep -q 'test_named.cpp:3:' <<<"$out" &&
        ! grep -q 'wire_names.cpp' <<<"$out" ||
        { echo "the check missed a breach, or saw one that is not:"; echo "$out"; exit 1; }
    echo "the check finds a two-way include, a reach into a window, a GUI header or library in a logic folder and designer and transliterated names"
    exit 0
fi
check "${1:-$(cd "$(dirname "$0")/../.." && pwd)}" && echo "layout: dependencies point one way, only the program knows the windows, logic folders hold no GUI, names say what they are"
