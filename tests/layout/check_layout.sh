#!/bin/bash
# The house's two rules of structure, checked on the source tree at ROOT (default: the project):
#  - no two folders of src/ include each other: dependencies point one way only;
#  - only the program object (src/shell/program.*) knows the windows: no other file reaches
#    into a window through the program's window pointers (`settingsWindow->`).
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
    reaches=$(cd "$root" && grep -rnE '\b(clockWidget|timetableWindow|settingsWindow|sidePanel|messageWindow|freeRoomsWindow)->' src --include='*.cpp' --include='*.h' | grep -v '^src/shell/program\.\(h\|cpp\):')
    if [ -n "$reaches" ]; then
        failed=1
        echo "reaches into a window outside the program object:"
        echo "$reaches" | sed 's/^/   /'
    fi
    return $failed
}

if [ "${1:-}" = "--self-test" ]; then
    tree=$(mktemp -d)
    trap 'rm -rf "$tree"' EXIT
    mkdir -p "$tree/src/a" "$tree/src/b" "$tree/src/shell"
    printf '#include "b/b.h"\n' >"$tree/src/a/a.cpp"
    printf '#include "a/a.h"\n' >"$tree/src/b/b.cpp"
    printf 'void f() { program_.settingsWindow->show(); }\n' >"$tree/src/a/window.cpp"
    printf 'void g() { settingsWindow->show(); }\n' >"$tree/src/shell/program.cpp"
    out=$(check "$tree")
    grep -q 'folders include each other: a <-> b' <<<"$out" && grep -q 'src/a/window.cpp' <<<"$out" &&
        ! grep -q 'src/shell/program.cpp' <<<"$out" || { echo "the check missed a breach:"; echo "$out"; exit 1; }
    echo "the check finds a two-way include and a reach into a window"
    exit 0
fi
check "${1:-$(cd "$(dirname "$0")/../.." && pwd)}" && echo "layout: dependencies point one way, only the program knows the windows"
