#!/usr/bin/env python3
"""The menu page's cost on a virtual X display (Xvfb), beside its floor, in one run.

For each page: the memory the page adds to the program's menu page view (its RSS with the page
shown, less its RSS at rest with the window once shown), against the floor (a bare Qt program
showing the page in a plain text view, less a bare Qt label's RSS), and their ratio, against
the bound of 1.3 times the floor; the view's peak while the page is laid out, above its rest;
the time from the window opening to the page painted, for both, and to the page laid out
whole, for the view; and the view's wake-ups per second while the rest of a long page is laid
out (woken from a wait, and apart from it preempted while running: the layout's own thread on
a loaded machine) and while the page stands. Then the clock's tick beside the view: the worst gap between two
ticks while a large page is laid out, beside the same figure with no page (the tick is due
every 1000 ms), for the 5 MB page and for the longest page laid out as one part. The pages: the sample menu of the reference school folder, the test
pages of tests/data/menu, and a menu page of 5 MB. A benchmark, not a test: it gates nothing.

    bench/menu_page_bench.py [--build build]
"""

import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import memory_bench  # noqa: E402  (Xvfb)

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def large_page(path, size):
    """A Cyrillic menu page of at least `size` bytes in UTF-8, like the tests' large page."""
    parts = ['<html><head><meta charset="utf-8"></head><body>']
    length, n = 0, 1
    while length < size:
        line = "<p>" + "".join("Блюдо %d: котлета с гречкой, компот. " % (n * 100 + k) for k in range(100)) + "</p>"
        parts.append(line)
        length += len(line.encode())
        n += 1
    parts.append("<p>Конец меню</p></body></html>")
    with open(path, "w", encoding="utf-8") as f:
        f.write("".join(parts))


def one_part_page(path, chars):
    """A page just short of `chars` characters, which the view lays out as one part."""
    head, tail = '<html><head><meta charset="utf-8"></head><body>', "</body></html>"
    line = "<p>Котлета с гречкой, компот — 120 руб.</p>"
    count = (chars - len(head) - len(tail)) // len(line)
    with open(path, "w", encoding="utf-8") as f:
        f.write(head + line * count + tail)


def run(binary, env, *args):
    out = subprocess.run([binary] + list(args), env=env, capture_output=True, text=True, timeout=120).stdout
    figures = {}
    for line in out.splitlines():
        key, _, value = line.partition(" ")
        figures[key] = float(value)
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"))
    args = parser.parse_args()
    binary = os.path.join(os.path.abspath(args.build), "bench", "bench_menu_page")
    work = tempfile.mkdtemp(prefix="menu_page_bench.")
    xvfb, display = memory_bench.start_xvfb(work)
    try:
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=work)
        env.pop("WAYLAND_DISPLAY", None)
        five = os.path.join(work, "five_mb.html")
        large_page(five, 5 * 1024 * 1024)
        data = os.path.join(SOURCE, "tests", "data", "menu")
        pages = [("sample menu", os.path.join(SOURCE, "tools", "server-sample", "menu", "01.09.2025.ini"),
                  "windows-1251"),
                 ("office export", os.path.join(data, "office_export.html"), "utf-8"),
                 ("nested tables", os.path.join(data, "nested_tables.html"), "utf-8"),
                 ("long Cyrillic text", os.path.join(data, "long_text.html"), "utf-8"),
                 ("windows-1251", os.path.join(data, "windows1251.html"), "windows-1251"),
                 ("5 MB page", five, "utf-8")]
        label = run(binary, env, "label")
        print("bare Qt label: %.1f MB RSS" % (label["rss_kb"] / 1024))
        print("%-20s %11s %10s %6s %10s %10s %11s %11s %11s %9s %11s %9s" % (
            "page", "floor adds", "view adds", "ratio", "bound", "view peak", "floor paint", "view paint",
            "laid out", "wakes/s", "preempted/s", "at rest"))
        for name, path, charset in pages:
            text = run(binary, env, "text", path, charset)
            view = run(binary, env, "view", path, charset)
            floor = (text["rss_kb"] - label["rss_kb"]) / 1024
            added = (view["rss_kb"] - view["rest_kb"]) / 1024
            ratio = added / floor if floor > 0 else float("nan")
            peak = (view["peak_kb"] - view["rest_kb"]) / 1024
            print("%-20s %8.1f MB %7.1f MB %6.2f %7.1f MB %7.1f MB %8.1f ms %8.1f ms %8.1f ms %9.1f %11.1f %9.2f" % (
                name, floor, added, ratio, 1.3 * floor, peak, text["painted_ms"], view["painted_ms"],
                view["laid_out_ms"], view["layout_wakeups_per_s"], view["layout_preemptions_per_s"],
                view["wakeups_per_s"]))
        one_part = os.path.join(work, "one_part.html")
        one_part_page(one_part, 32 * 1024)
        print("\nclock tick beside the view (due every 1000 ms)")
        print("%-28s %16s %18s %15s %17s" % ("page", "worst gap, idle", "worst gap, layout", "late, idle",
                                             "late, layout"))
        for name, path in [("5 MB page", five), ("32K characters, one part", one_part)]:
            tick = run(binary, env, "tick", path, "utf-8")
            print("%-28s %13.1f ms %15.1f ms %12d ms %14d ms" % (name, tick["idle_gap_ms"], tick["layout_gap_ms"],
                                                                 tick["idle_late_ms"], tick["layout_late_ms"]))
    finally:
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
