#!/usr/bin/env python3
"""Memory of the program on a virtual X display (Xvfb), side by side with the floor: a minimal
Qt program showing a frameless label updated each second (bench_label).

Prints the resident memory (RSS, the program and every process it started) at rest, 10 s after
a bell, and 10 s after the menu window was opened from the widget's menu and closed; the
biggest shares of the program's resting memory by mapping; and the time from process start to
the widget standing at its place (bench_startup) on the display and offscreen. A benchmark,
not a test: it gates nothing.

    bench/memory_bench.py [--build build]
"""

import argparse
import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bell_bench  # noqa: E402  (the private sound server and the bench scheme)

IDLE_SECONDS = 30
X_TOOLS = {"Xvfb": "xvfb", "xdotool": "xdotool"}


def ensure_tools():
    bell_bench.ensure_tools()
    missing = sorted({pkg for tool, pkg in X_TOOLS.items() if shutil.which(tool) is None})
    if missing and os.geteuid() == 0 and shutil.which("apt-get"):
        subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends"] + missing,
                       env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"), stdout=subprocess.DEVNULL)
    missing = sorted({pkg for tool, pkg in X_TOOLS.items() if shutil.which(tool) is None})
    if missing:
        sys.exit("memory_bench: missing " + " ".join(missing))


def start_xvfb(work):
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                             "-noreset"], pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            sys.exit("memory_bench: Xvfb did not start")
        number += chunk
    os.close(read)
    return xvfb, ":" + number.decode().strip()


def children(pid):
    out = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                if int(fields[1]) == pid:
                    out.append(int(entry))
            except OSError:
                pass
    return out


def tree(pid):
    pids = [pid]
    for child in children(pid):
        pids += tree(child)
    return pids


def rss_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def rss_text(pid):
    pids = tree(pid)
    own = rss_kib(pid)
    total = sum(rss_kib(p) for p in pids)
    return "%6.1f MB (the program %.1f MB, %d processes)" % (total / 1024, own / 1024, len(pids))


def wakeups_and_cpu(pid):
    """Context switches of every thread of the process tree, and its CPU time in seconds."""
    switches, cpu = 0, 0.0
    tick = os.sysconf("SC_CLK_TCK")
    for p in tree(pid):
        try:
            for task in os.listdir("/proc/%d/task" % p):
                with open("/proc/%d/task/%s/status" % (p, task)) as f:
                    for line in f:
                        if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                            switches += int(line.split()[1])
            with open("/proc/%d/stat" % p) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            cpu += (int(fields[11]) + int(fields[12])) / tick
        except OSError:
            pass
    return switches, cpu


def idle_text(pid, seconds):
    s0, c0 = wakeups_and_cpu(pid)
    time.sleep(seconds)
    s1, c1 = wakeups_and_cpu(pid)
    return "%5.2f wake-ups/s, %.3f %% of a core (over %d s)" % ((s1 - s0) / seconds, (c1 - c0) / seconds * 100, seconds)


def biggest_mappings(pid, count=8):
    shares = {}
    name = "[anonymous]"
    try:
        with open("/proc/%d/smaps" % pid) as f:
            for line in f:
                head = line.split()
                if head and "-" in head[0] and len(head) >= 5 and not head[0].endswith(":"):
                    name = head[5] if len(head) > 5 else "[anonymous]"
                    name = os.path.basename(name) if name.startswith("/") else name
                elif head and head[0] == "Rss:":
                    shares[name] = shares.get(name, 0) + int(head[1])
    except OSError:
        return []
    return sorted(shares.items(), key=lambda kv: -kv[1])[:count]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(here, "..", "build"))
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    app, label, startup = (os.path.join(build, "app"), os.path.join(build, "bench", "bench_label"),
                           os.path.join(build, "bench", "bench_startup"))
    for path in (os.path.join(app, "urokomer"), label, startup):
        if not os.path.exists(path):
            sys.exit("memory_bench: %s is missing (build first)" % path)
    ensure_tools()
    work = tempfile.mkdtemp(prefix="memory_bench.")
    xvfb, display = start_xvfb(work)
    server = bell_bench.SoundServer(work)
    runtime = os.path.join(work, "runtime")
    os.mkdir(runtime, 0o700)
    env = dict(server.env, DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime,
               XDG_CONFIG_HOME=runtime, DBUS_SESSION_BUS_ADDRESS="disabled:")
    started = []
    try:
        print("virtual display %s, 1280x800" % display, flush=True)
        floor = subprocess.Popen([label], env=env, stdout=subprocess.PIPE, text=True)
        started.append(floor)
        floor_placed = floor.stdout.readline() and floor.stdout.readline().strip()
        time.sleep(10)
        floor_rss = rss_text(floor.pid)
        floor_idle = idle_text(floor.pid, IDLE_SECONDS)
        floor.terminate()
        floor.wait()

        now = datetime.datetime.now()
        first = (now + datetime.timedelta(seconds=105)).replace(second=0, microsecond=0)
        if (first - now).total_seconds() < IDLE_SECONDS + 20:
            first += datetime.timedelta(minutes=1)
        folder = os.path.join(work, "program")
        bell_bench.make_program_folder(app, folder, first)
        program = subprocess.Popen([os.path.join(folder, "urokomer")], cwd=folder, env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        started.append(program)
        time.sleep(10)
        rest = rss_text(program.pid)
        mappings = biggest_mappings(program.pid)
        rest_idle = idle_text(program.pid, IDLE_SECONDS)
        time.sleep(max(0.0, (first - datetime.datetime.now()).total_seconds() + 10))
        after_bell = rss_text(program.pid)
        bell_mappings = biggest_mappings(program.pid, 12)

        # The menu window from the widget's own menu (a right click; "Меню" is its third item).
        subprocess.run(["xdotool", "mousemove", "640", "780", "click", "3"], env=env)
        time.sleep(0.5)
        subprocess.run(["xdotool", "key", "Down", "Down", "Down", "Return"], env=env)
        time.sleep(5)
        shown = rss_text(program.pid)
        windows = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(program.pid),
                                  "--name", "^(Меню.*|Информация)$"], env=env, capture_output=True, text=True)
        opened = subprocess.run(["xdotool", "getwindowname"] + windows.stdout.split()[:1], env=env,
                                capture_output=True, text=True).stdout.strip() if windows.stdout.split() else "none"
        for window in windows.stdout.split():
            subprocess.run(["xdotool", "windowunmap", window], env=env)
        time.sleep(10)
        after_menu = rss_text(program.pid)
        program.terminate()
        program.wait(timeout=10)

        print("resident memory (RSS, with the processes each started):")
        print("  floor, a frameless Qt label:        %s" % floor_rss)
        print("  the program at rest:                %s" % rest)
        print("  10 s after a bell:                  %s" % after_bell)
        if opened == "none":
            print("  5 s after \"Меню\" was chosen:      %s (no window of it was found: without a school"
                  " server the menu page is not fetched)" % shown)
        else:
            print("  the window \"%s\" shown:  %s" % (opened, shown))
        print("  10 s after it was closed:           %s" % after_menu)
        print("idle, the widget shown, no sound:")
        print("  floor, a frameless Qt label:        %s" % floor_idle)
        print("  the program:                        %s" % rest_idle)
        print("the program's biggest shares at rest, by mapping:")
        for name, kib in mappings:
            print("  %8.1f MB  %s" % (kib / 1024, name))
        print("the program's biggest shares 10 s after a bell, by mapping:")
        for name, kib in bell_mappings:
            print("  %8.1f MB  %s" % (kib / 1024, name))
        print("start-up, process start to the window at its place:")
        print("  floor, the label on the display:    %s" % (floor_placed or "not placed"))
        for platform in ("xcb", "offscreen"):
            run_env = dict(env, QT_QPA_PLATFORM=platform)
            out = subprocess.run([startup], cwd=folder, env=run_env, capture_output=True, text=True).stdout
            for line in out.splitlines():
                if line.startswith(("display:", "process start", "resident")):
                    print("  %s" % line)
    finally:
        for process in started:
            if process.poll() is None:
                process.kill()
                process.wait()
        server.close()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
