#!/usr/bin/env python3
"""Wake-ups and CPU of the idle program on a virtual X display (Xvfb), beside the floor: a
minimal Qt program showing a frameless label updated each second (bench_label).

Counts the context switches of every thread (/proc/PID/task/*/status) and the CPU time over
30 s: for the floor, and for the program at rest with the widget shown and its clock ticking,
in a copy of the assembled program folder with its demo schemes. A benchmark, not a test: it
gates nothing.

    bench/idle_bench.py [--build build] [--seconds 30]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bell_bench  # noqa: E402  (the private sound server and the bench scheme)
import memory_bench  # noqa: E402  (the virtual display and the counting of wake-ups)

SETTLE_SECONDS = 10  # start-up settles


def measured(command, cwd, env, seconds):
    process = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(SETTLE_SECONDS)
        return memory_bench.idle_text(process.pid, seconds)
    finally:
        process.kill()
        process.wait()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(here, "..", "build"))
    parser.add_argument("--seconds", type=int, default=30)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    app = os.path.join(build, "app")
    label = os.path.join(build, "bench", "bench_label")
    for path in (os.path.join(app, "urokomer"), label):
        if not os.path.exists(path):
            sys.exit("idle_bench: %s is missing (build first)" % path)
    memory_bench.ensure_tools()
    work = tempfile.mkdtemp(prefix="idle_bench.")
    xvfb, display = memory_bench.start_xvfb(work)
    server = bell_bench.SoundServer(work)
    runtime = os.path.join(work, "runtime")
    os.mkdir(runtime, 0o700)
    env = dict(server.env, DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime,
               XDG_CONFIG_HOME=runtime, DBUS_SESSION_BUS_ADDRESS="disabled:")
    try:
        print("virtual display %s, 1280x800; each figure over %d s" % (display, args.seconds), flush=True)
        floor = measured([label], work, env, args.seconds)
        rest = os.path.join(work, "rest")
        shutil.copytree(app, rest)
        at_rest = measured([os.path.join(rest, "urokomer")], rest, env, args.seconds)
        print("idle, the widget shown (context switches of all threads, CPU):")
        print("  floor, a frameless Qt label:        %s" % floor)
        print("  the program at rest:                %s" % at_rest)
    finally:
        server.close()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
