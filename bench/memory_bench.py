#!/usr/bin/env python3
"""Memory of the program on a virtual X display (Xvfb), side by side with the floor: a minimal
Qt program showing a frameless label updated each second (bench_label).

Prints the resident memory (RSS, the program and every process it started) at rest, 10 s after
a bell, and 10 s after the menu window was opened from the widget's menu and closed; the
biggest shares of the program's resting memory by mapping; and the time from process start to
the widget standing at its place (bench_startup) on the display and offscreen. The program
takes its schemes and the day's menu page from the reference school server (tools/), started
here on free loopback ports. The wake-ups of the program at rest are counted twice, before the
bell and after the bell and the menu window, each while the widget counts whole minutes: in the
last minute before a boundary it counts seconds and repaints each second, as the floor does. A
benchmark, not a test: it gates nothing.

    bench/memory_bench.py [--build build]
"""

import argparse
import ctypes
import ctypes.util
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bell_bench  # noqa: E402  (the private sound server and the bench scheme)

IDLE_SECONDS = 30
SETTLE_SECONDS = 10
LESSON_MINUTES = 30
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


SERVER_USER, SERVER_PASSWORD = "uchitel", "bench-password"


def start_school_server(build, work, folder):
    """The reference school server on free loopback ports, serving the bench scheme and today's
    menu page (the sample's) from a folder of its own. Returns the process and its TCP port."""
    served = os.path.join(work, "school")
    sample = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "server-sample")
    os.makedirs(os.path.join(served, "zvonok"))
    os.makedirs(os.path.join(served, "menu"))
    for name in ("spisok.ini", "Bench.ini"):
        shutil.copy(os.path.join(folder, "local", name), os.path.join(served, "zvonok", name))
    today = datetime.date.today().strftime("%d.%m.%Y")
    shutil.copy(os.path.join(sample, "menu", "01.09.2025.ini"), os.path.join(served, "menu", today + ".ini"))
    server = subprocess.Popen([os.path.join(build, "tools", "urokomer-server"), "--folder", served,
                               "--listen", "127.0.0.1", "--tcp-port", "0", "--http-port", "0",
                               "--user", SERVER_USER, "--password", SERVER_PASSWORD],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    ports = {}
    while len(ports) < 2:
        line = server.stdout.readline()
        if not line:
            sys.exit("memory_bench: the school server did not start")
        word, _, value = line.partition(" ")
        if word in ("tcp-port", "http-port"):
            ports[word] = int(value)
    return server, ports["tcp-port"]


def one_long_lesson(folder, first_bell):
    """The bench scheme as one lesson of LESSON_MINUTES from `first_bell`: after the bell the
    widget counts the minutes to the lesson's end."""
    end = min(first_bell + datetime.timedelta(minutes=LESSON_MINUTES), first_bell.replace(hour=23, minute=59))
    lines = [bell_bench.scheme_line(first_bell, end, " ")] + [":".join([" : : : : : "] * 7) + ":"] * 9
    with open(os.path.join(folder, "local", "Bench.ini"), "wb") as f:
        f.write("\r\n".join(lines + [""]).encode("cp1251"))


def use_school_server(build, folder, tcp_port):
    """Makes the program folder's settings template say: schemes from the server at this port."""
    # set_1: 3 the server's address, 4 its port, 7 schemes local (1) or from the server (0).
    write_settings_template(build, folder, lambda sql: re.sub(
        r"\(7, '[^']*',", "(7, '0',", re.sub(r"\(4, '[^']*',", "(4, '%d'," % tcp_port,
                                           re.sub(r"\(3, '[^']*',", "(3, '127.0.0.1',", sql))))


def write_settings_template(build, folder, edit):
    """Writes the folder's settings template from the shipped defaults, changed by `edit`."""
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources",
                           "settings_defaults.sql"), encoding="utf-8") as f:
        sql = edit(f.read())
    defaults = os.path.join(folder, "bench_defaults.sql")
    with open(defaults, "w", encoding="utf-8") as f:
        f.write(sql)
    template = os.path.join(folder, "data.000")
    os.remove(template)
    subprocess.run([os.path.join(build, "tools", "make_settings_template"), defaults,
                    os.path.join(folder, "urokomer.ini"), template], check=True)
    os.remove(defaults)


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                ("pad", ctypes.c_long * 12)]  # to the size of an XEvent


def close_window(display, window):
    """Asks a window to close as a window manager's close button does (WM_DELETE_WINDOW): the
    display has no window manager, and unmapping a window from outside is no close."""
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(XClientMessageEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        return False
    event = XClientMessageEvent()
    event.type = 33  # ClientMessage
    event.window = window
    event.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
    event.format = 32
    event.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
    event.data[1] = 0  # CurrentTime
    sent = x11.XSendEvent(connection, window, 0, 0, ctypes.byref(event))
    x11.XFlush(connection)
    x11.XCloseDisplay(connection)
    return bool(sent)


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


def wakeups_and_cpu(pid, whole_tree=True):
    """Context switches of each thread of the process tree (or of the process alone), by
    (process, thread), and the CPU time of each process in seconds, by process."""
    switches, cpu = {}, {}
    tick = os.sysconf("SC_CLK_TCK")
    for p in tree(pid) if whole_tree else [pid]:
        try:
            for task in os.listdir("/proc/%d/task" % p):
                with open("/proc/%d/task/%s/status" % (p, task)) as f:
                    for line in f:
                        if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                            switches[(p, task)] = switches.get((p, task), 0) + int(line.split()[1])
            with open("/proc/%d/stat" % p) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            cpu[p] = (int(fields[11]) + int(fields[12])) / tick
        except OSError:
            pass
    return switches, cpu


def growth(before, after):
    """What each thread or process still there at the end added since `before` (all of it for
    one that began meanwhile). One that ended meanwhile is not counted: summing whole totals
    instead would take its whole past off the figure and make it negative."""
    return sum(value - before.get(key, 0) for key, value in after.items())


def rate_text(before, after, seconds):
    """Wake-ups per second and share of a core between two readings of wakeups_and_cpu."""
    return "%5.2f wake-ups/s, %.3f %% of a core (over %d s)" % (
        growth(before[0], after[0]) / seconds, growth(before[1], after[1]) / seconds * 100, seconds)


def idle_text(pid, seconds, whole_tree=True):
    before = wakeups_and_cpu(pid, whole_tree)
    time.sleep(seconds)
    return rate_text(before, wakeups_and_cpu(pid, whole_tree), seconds)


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


def sound_libraries(pid):
    """The sound system's libraries mapped into the process (Qt Multimedia, GStreamer, PulseAudio)."""
    names = set()
    try:
        with open("/proc/%d/maps" % pid) as f:
            for line in f:
                path = line.split()[-1]
                name = os.path.basename(path)
                if path.startswith("/") and re.search(r"Multimedia|gst|pulse", name):
                    names.add(name)
    except OSError:
        pass
    return sorted(names)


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
        # The idle count at rest ends more than a minute before the bell, before the widget
        # begins to count seconds.
        lead = SETTLE_SECONDS + IDLE_SECONDS + 60 + 5
        first = (now + datetime.timedelta(seconds=lead + 60)).replace(second=0, microsecond=0)
        if (first - now).total_seconds() < lead:
            first += datetime.timedelta(minutes=1)
        folder = os.path.join(work, "program")
        bell_bench.make_program_folder(app, folder, first)
        one_long_lesson(folder, first)
        school, tcp_port = start_school_server(build, work, folder)
        started.append(school)
        use_school_server(build, folder, tcp_port)
        program = subprocess.Popen([os.path.join(folder, "urokomer")], cwd=folder, env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        started.append(program)
        time.sleep(SETTLE_SECONDS)
        rest = rss_text(program.pid)
        mappings = biggest_mappings(program.pid)
        rest_idle = idle_text(program.pid, IDLE_SECONDS)
        time.sleep(max(0.0, (first - datetime.datetime.now()).total_seconds() + 0.5))
        during_bell = rss_text(program.pid)
        during_libraries = sound_libraries(program.pid)
        helpers = [p for p in tree(program.pid) if p != program.pid]
        helper_libraries = sound_libraries(helpers[0]) if helpers else []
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
        closed = all(close_window(display, int(window)) for window in windows.stdout.split())
        time.sleep(10)
        after_menu = rss_text(program.pid)
        still_shown = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(program.pid),
                                      "--name", "^(Меню.*|Информация)$"], env=env, capture_output=True,
                                     text=True).stdout.split()
        after_menu_idle = idle_text(program.pid, IDLE_SECONDS)
        program.terminate()
        program.wait(timeout=10)

        print("resident memory (RSS, with the processes each started):")
        print("  floor, a frameless Qt label:        %s" % floor_rss)
        print("  the program at rest:                %s" % rest)
        print("  0.5 s into a bell (with its helper): %s" % during_bell)
        print("  10 s after a bell:                  %s" % after_bell)
        if opened == "none":
            print("  5 s after \"Меню\" was chosen:      %s (no window of it was found)" % shown)
        else:
            print("  5 s after \"%s\" was shown:   %s" % (opened, shown))
        print("  10 s after it was closed:           %s%s" % (
            after_menu, "" if closed and not still_shown else " (the window did not close)"))
        print("the sound system's libraries during the bell: in the program %s; in its helper %d (%s)" % (
            ", ".join(during_libraries) or "none", len(helper_libraries), ", ".join(helper_libraries[:4])))
        print("idle, the widget shown, no sound:")
        print("  floor, a frameless Qt label:        %s" % floor_idle)
        print("  the program before the bell:        %s" % rest_idle)
        print("  after the bell and the menu window: %s" % after_menu_idle)
        print("the program's biggest shares at rest, by mapping:")
        for name, kib in mappings:
            print("  %8.1f MB  %s" % (kib / 1024, name))
        print("the program's biggest shares 10 s after a bell, by mapping:")
        for name, kib in bell_mappings:
            print("  %8.1f MB  %s" % (kib / 1024, name))
        # Start-up in a program folder of its own, on local schemes as shipped.
        startup_folder = os.path.join(work, "startup")
        bell_bench.make_program_folder(app, startup_folder, first)
        print("start-up, process start to the window at its place:")
        print("  floor, the label on the display:    %s" % (floor_placed or "not placed"))
        for platform in ("xcb", "offscreen"):
            run_env = dict(env, QT_QPA_PLATFORM=platform)
            out = subprocess.run([startup], cwd=startup_folder, env=run_env, capture_output=True, text=True).stdout
            for line in out.splitlines():
                if line.startswith(("display:", "floor,", "program,", "program /", "resident")):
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
