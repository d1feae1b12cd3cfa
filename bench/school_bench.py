#!/usr/bin/env python3
"""A whole school: N real programs against one school server, and the bells they ring, heard.

Each PC is a copy of the assembled program folder in server mode, run in a network namespace
of its own (made by the benchmark and removed after it) with an address on one bridge, with a
sound server of its own whose null sink's monitor is recorded, and with a wall clock of its
own: libfaketime's LD_PRELOAD sets the wall clock of the program (and of its sound helper) off
by a different amount between -10 and +10 minutes, while its monotonic clock stays the
system's. Linux has no wall clock per namespace, and the program's own clock is left as it
ships: the offsets come from outside, as they do on a school's PCs.

The school server (urokomer-server; on a second run nginx with tools/nginx-school.conf for
HTTP and urokomer-server beside it for the greeting; on a third nginx with a plain greeting
service of the benchmark's that tells no changes, so that only the PCs' own questions to
nginx find one) runs in a namespace of its own that holds the bridge, and
listens on the bridge's address only: no traffic leaves the benchmark's namespaces. The
server's clock is the system's; a bell's boundary is its whole minute by that clock.

The day: lesson 1 from the first whole minute 30 s or more after the PCs start, a minute
long, a break, lesson 2 five minutes after lesson 1. Five seconds after lesson 1 ends, the
server's calendar makes today a shortened day whose lesson 2 comes a minute earlier (well
clear of the two minutes before a bell in which a PC holds its refresh back); the benchmark
watches each PC's downloaded calendar for it, and hears whether lesson 2 then rings early.
A run takes about seven minutes.

It prints for each bell how many PCs were heard ringing it (on the server's clock, within
5 s of its boundary, or on their own clock), the onset after the server's boundary (median
and worst) and the spread across PCs, and how many rang it within 20 ms of the boundary; each
sound's onset on its PC's own clock; and how long the change took to reach the last PC. A
PC's bell is heard only while the run lasts: one whose clock puts it outside the run is not.
A benchmark: it gates nothing. It needs root (network namespaces) and says so.

    sudo bench/school_bench.py [--pcs 10 25 50] [--web reference nginx nginx-plain] [--app build/app]
"""

import argparse
import datetime
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

import bell_bench

FAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
SUBNET = "10.213.0"             # the bridge's /24, inside the benchmark's namespaces only
SERVER_ADDRESS = SUBNET + ".1"
TCP_PORT = 7777
HTTP_PORT = 8080
USER, PASSWORD = "bench", "bench"
CODEPAGE = "cp1251"
MAX_OFFSET = 600.0              # seconds either way
BELL_WINDOW = 5.0               # a sound this close to a boundary is that boundary's bell
ON_TIME_MS = 20.0               # a bell heard this close to its boundary is on time
LEAD = 30                       # seconds from the start of the PCs to the first bell
CHANGE_AFTER = 65               # seconds after the first bell's boundary, well clear of bells
ORDINARY, SHORTENED = "Основное", "Сокращенное"


def run(*command, check=True):
    done = subprocess.run(list(command), check=False, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if check and done.returncode != 0:
        raise SystemExit("school_bench: %s failed: %s" % (" ".join(command), done.stderr.decode(errors="replace").strip()))
    return done


def clock_offsets(count):
    """`count` different offsets in seconds spread over +-MAX_OFFSET (one drawn in each of
    `count` equal parts of it), each at least BELL_WINDOW from a whole minute, so a PC that
    rings by its own clock is never taken for a bell on the server's."""
    rng = random.Random(count)
    width = 2 * MAX_OFFSET / count
    offsets = []
    for i in range(count):
        offset = 0.0
        while abs((offset + 30) % 60 - 30) < BELL_WINDOW:
            offset = round(rng.uniform(-MAX_OFFSET + i * width, -MAX_OFFSET + (i + 1) * width), 3)
        offsets.append(offset)
    return offsets


class Network:
    """The server's namespace with the bridge, and one namespace per PC on a veth to it."""

    def __init__(self, count):
        tag = os.getpid()
        self.server = "urokomer-school-%d" % tag
        self.pcs = ["urokomer-pc%d-%d" % (i, tag) for i in range(count)]
        self.made = []
        try:
            self._build()
        except BaseException:
            self.close()
            raise

    def _build(self):
        self._add(self.server)
        run("ip", "-n", self.server, "link", "set", "lo", "up")
        run("ip", "-n", self.server, "link", "add", "br0", "type", "bridge")
        run("ip", "-n", self.server, "addr", "add", SERVER_ADDRESS + "/24", "dev", "br0")
        run("ip", "-n", self.server, "link", "set", "br0", "up")
        for i, pc in enumerate(self.pcs):
            self._add(pc)
            run("ip", "-n", self.server, "link", "add", "pc%d" % i, "type", "veth", "peer", "name", "eth0",
                "netns", pc)
            run("ip", "-n", self.server, "link", "set", "pc%d" % i, "master", "br0", "up")
            run("ip", "-n", pc, "addr", "add", self.address(i) + "/24", "dev", "eth0")
            run("ip", "-n", pc, "link", "set", "eth0", "up")
            run("ip", "-n", pc, "link", "set", "lo", "up")

    @staticmethod
    def address(i):
        return "%s.%d" % (SUBNET, 10 + i)

    def _add(self, name):
        run("ip", "netns", "add", name)
        self.made.append(name)

    def close(self):
        for name in reversed(self.made):  # the veths go with their namespaces
            run("ip", "netns", "delete", name, check=False)
        self.made = []


def write_whole(path, data):
    """Writes `data` to `path` through a file beside it, so a reader sees the old or the new."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".new", "wb") as out:
        out.write(data)
    os.replace(path + ".new", path)


def scheme_file(first_bell, second_lesson_after):
    """Lesson 1 of a minute from `first_bell`, lesson 2 of a minute `second_lesson_after`
    minutes after it; the break between them lasts up to lesson 2."""
    minute = datetime.timedelta(minutes=1)
    end1 = first_bell + minute
    start2 = first_bell + second_lesson_after * minute
    lines = [bell_bench.scheme_line(first_bell, end1, str(second_lesson_after - 1)),
             bell_bench.scheme_line(start2, start2 + minute, " ")]
    lines += [":".join([" : : : : : "] * 7) + ":"] * 8
    return "\r\n".join(lines + [""]).encode(CODEPAGE)


def calendar_file(today=None):
    lines = ["# Календарь школы"]
    if today:
        lines.append("%s:%s:Сокращённый день" % (today.strftime("%d.%m.%Y"), SHORTENED))
    return "\r\n".join(lines + [""]).encode(CODEPAGE)


def make_served_folder(folder, first_bell):
    listing = ["Уроки закончились.", "", "---", "", "", "---", ORDINARY, SHORTENED, ""]
    write_whole(os.path.join(folder, "zvonok", "spisok.ini"), "\r\n".join(listing).encode(CODEPAGE))
    write_whole(os.path.join(folder, "zvonok", ORDINARY + ".ini"), scheme_file(first_bell, 5))
    write_whole(os.path.join(folder, "zvonok", SHORTENED + ".ini"), scheme_file(first_bell, 4))
    write_whole(os.path.join(folder, "zvonok", "calendar.ini"), calendar_file())


# How the school serves its folder: the reference server alone; nginx for HTTP with the
# reference server for the greeting on the same folder, as tools/nginx-school.conf has it; or
# nginx with a plain greeting service that tells no changes, so that only the PCs' own
# questions to nginx find one.
WEB_SERVERS = {"reference": "urokomer-server", "nginx": "nginx, the greeting beside it",
               "nginx-plain": "nginx, a greeting that tells no changes"}


def serve_plain_greeting():
    """Answers every "conecZvon" on TCP_PORT of SERVER_ADDRESS with the port and credentials
    of nginx, and nothing else: a greeting service that knows nothing of changes."""
    import socketserver
    answer = ("conec$%d$$$$$$$%s$%s$$" % (HTTP_PORT, USER, PASSWORD)).encode()

    class Greeting(socketserver.StreamRequestHandler):
        def handle(self):
            for line in self.rfile:
                if line.strip() == b"conecZvon":
                    self.wfile.write(answer)

    socketserver.ThreadingTCPServer.allow_reuse_address = True
    socketserver.ThreadingTCPServer.daemon_threads = True
    with socketserver.ThreadingTCPServer((SERVER_ADDRESS, TCP_PORT), Greeting) as server:
        print("tcp-port %d\nhttp-port %d" % (TCP_PORT, HTTP_PORT), flush=True)
        server.serve_forever()


class SchoolServer:
    """urokomer-server for the greeting (and HTTP), nginx for HTTP when asked, in the server's
    namespace on the bridge's address."""

    def __init__(self, args, network, folder, work):
        self.processes = []
        self.log = open(os.path.join(work, "server.log"), "wb")
        command = ["ip", "netns", "exec", network.server, args.server, "--folder", folder,
                   "--listen", SERVER_ADDRESS, "--tcp-port", str(TCP_PORT), "--user", USER, "--password", PASSWORD]
        if args.web == "nginx-plain":
            command = ["ip", "netns", "exec", network.server, sys.executable, os.path.abspath(__file__),
                       "--plain-greeting"]
        if args.web != "reference":
            command += ["--web-server-port", str(HTTP_PORT)] if args.web == "nginx" else []
            self.processes.append(self._nginx(args, network, folder, work))
        else:
            command += ["--http-port", str(HTTP_PORT)]
        server = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=self.log)
        self.processes.append(server)
        for _ in range(2):  # "tcp-port N" and "http-port N" once both are open
            if not server.stdout.readline():
                raise SystemExit("school_bench: urokomer-server did not start (see its log in %s)" % work)

    @staticmethod
    def _nginx(args, network, folder, work):
        with open(os.path.join(args.source, "tools", "nginx-school.conf")) as f:
            block = f.read()
        assert "listen 8080;" in block and "root /srv/school;" in block
        block = block.replace("listen 8080;", "listen %s:%d;" % (SERVER_ADDRESS, HTTP_PORT))
        block = block.replace("root /srv/school;", "root %s;" % folder)
        block = block.replace("/etc/nginx/urokomer.htpasswd", os.path.join(work, "htpasswd"))
        with open(os.path.join(work, "htpasswd"), "w") as out:
            out.write("%s:{PLAIN}%s\n" % (USER, PASSWORD))
        with open(os.path.join(work, "school.conf"), "w") as out:
            out.write(block)
        temp = ["%s_temp_path %s/%s;" % (kind, work, kind) for kind in
                ("client_body", "proxy", "fastcgi", "uwsgi", "scgi")]
        with open(os.path.join(work, "nginx.conf"), "w") as out:
            out.write("user root;\ndaemon off;\nworker_processes 1;\npid %s/nginx.pid;\nerror_log %s/error.log;\n"
                      "events { worker_connections 1024; }\nhttp {\n  access_log off;\n  %s\n  include %s/school.conf;\n}\n"
                      % (work, work, "\n  ".join(temp), work))
        nginx = subprocess.Popen(["ip", "netns", "exec", network.server, "nginx", "-p", work, "-c",
                                  os.path.join(work, "nginx.conf")], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        for _ in range(100):
            if run("ip", "netns", "exec", network.server, "bash", "-c",
                   "exec 3<>/dev/tcp/%s/%d" % (SERVER_ADDRESS, HTTP_PORT), check=False).returncode == 0:
                return nginx
            time.sleep(0.05)
        raise SystemExit("school_bench: nginx did not start (see %s/error.log)" % work)

    def close(self):
        for process in self.processes:
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.log.close()


class Pc:
    """One classroom PC: its program folder, sound server, recording and clock."""

    def __init__(self, args, index, namespace, offset, work):
        self.index, self.namespace, self.offset = index, namespace, offset
        self.folder = os.path.join(work, "pc%d" % index)
        os.makedirs(os.path.join(work, "sound%d" % index))
        self.sound = bell_bench.SoundServer(os.path.join(work, "sound%d" % index))
        self.monitor = bell_bench.Monitor(self.sound)
        self.program = None
        executables = {os.path.join(args.app, name) for name in ("urokomer", "urokomer_sound")}
        shutil.copytree(args.app, self.folder,
                        copy_function=lambda src, dst: (os.link if src in executables else shutil.copy2)(src, dst))
        for name in ("data.bcs", "urokomer.log"):
            if os.path.exists(os.path.join(self.folder, name)):
                os.remove(os.path.join(self.folder, name))
        shutil.rmtree(os.path.join(self.folder, "server"), ignore_errors=True)
        bell_bench.server_mode_template(self.folder, args.template_tool, args.defaults, SERVER_ADDRESS, TCP_PORT)
        self.runtime = os.path.join(work, "runtime%d" % index)
        os.makedirs(self.runtime, mode=0o700)

    def start(self):
        env = dict(self.sound.env, XDG_RUNTIME_DIR=self.runtime, XDG_CONFIG_HOME=self.runtime,
                   QT_QPA_PLATFORM="offscreen", LD_PRELOAD=FAKETIME, FAKETIME="%+.3f" % self.offset,
                   FAKETIME_DONT_FAKE_MONOTONIC="1")
        self.program = subprocess.Popen(["ip", "netns", "exec", self.namespace, os.path.join(self.folder, "urokomer")],
                                        cwd=self.folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def has_downloaded(self):
        return os.path.exists(os.path.join(self.folder, "server", "spisok.ini"))

    def has_change(self, marker):
        try:
            with open(os.path.join(self.folder, "server", "calendar.ini"), "rb") as f:
                return marker in f.read()
        except OSError:
            return False

    def close(self):
        if self.program:
            self.program.send_signal(signal.SIGTERM)
            try:
                self.program.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.program.kill()
                self.program.wait()
        self.monitor.close()
        self.sound.close()


def onsets(times, gap=5.0):
    """The first loud chunk of each sound: one after `gap` seconds of silence."""
    return [t for k, t in enumerate(times) if k == 0 or t - times[k - 1] > gap]


def describe_offsets(offsets):
    def mmss(seconds):
        return "%s%dm%04.1fs" % ("-" if seconds < 0 else "+", abs(seconds) // 60, abs(seconds) % 60)
    return "%s to %s" % (mmss(min(offsets)), mmss(max(offsets)))


def bell_of(t, offset, boundaries):
    """The boundary a sound heard at `t` was rung for: the one within BELL_WINDOW on the
    server's clock, else the whole minute nearest on the PC's own clock (offsets keep the two
    apart); None when that is no bell of the day."""
    near = [b for b in boundaries if abs(t - b) <= BELL_WINDOW]
    if near:
        return min(near, key=lambda b: abs(t - b))
    own = round((t + offset) / 60) * 60
    return next((b for b in boundaries if abs(b - own) < 1), None)


def milliseconds(value):
    return "%.1f" % value if abs(value) < 10000 else "%.1f s" % (value / 1000)


def print_bells(bells, heard, offsets):
    """Per bell: the PCs that rang it, on whichever clock, and their onsets after the server's
    boundary."""
    count = len(heard)
    boundaries = [b for _, b in bells]
    late = {b: {} for b in boundaries}
    unplaced = 0
    for pc, (pc_onsets, offset) in enumerate(zip(heard, offsets)):
        for t in pc_onsets:
            b = bell_of(t, offset, boundaries)
            if b is None:
                unplaced += 1
            elif pc not in late[b] or abs(t - b) < abs(late[b][pc] / 1000):
                late[b][pc] = (t - b) * 1000
    print("%-44s %7s %11s %11s %11s %9s" % ("bell, on the server's clock", "heard", "median ms", "worst ms",
                                             "spread ms", "<=20 ms"))
    for label, b in bells:
        values = list(late[b].values())
        if label.endswith("*") and not values:
            continue
        on_time = sum(abs(v) <= ON_TIME_MS for v in values)
        if values:
            print("%-44s %3d/%-3d %11s %11s %11s %5d/%-3d" % (
                label, len(values), count, milliseconds(statistics.median(values)),
                milliseconds(max(values, key=abs)), milliseconds(max(values) - min(values)), on_time, count))
        else:
            print("%-44s %3d/%-3d %11s %11s %11s %5d/%-3d" % (label, 0, count, "-", "-", "-", 0, count))
    if any(label.endswith("*") and late[b] for label, b in bells):
        print("* shown when heard: it falls after the run by the server's clock")
    if unplaced:
        print("heard at no bell of the day: %d sounds" % unplaced)
    # Each sound against the whole minute nearest on the clock of the PC that rang it.
    own = [(t + offset + 30) % 60 - 30 for pc_onsets, offset in zip(heard, offsets) for t in pc_onsets]
    if own:
        print("on each PC's own clock: %d sounds, onset median %.1f ms, worst %.1f ms"
              % (len(own), statistics.median(own) * 1000, max(own, key=abs) * 1000))


def ceil_minute(moment):
    return moment.replace(second=0, microsecond=0) + datetime.timedelta(minutes=1)


def wait_until(moment):
    time.sleep(max(0.0, moment - time.time()))


def school_run(args, count, web):
    args.web = web
    offsets = clock_offsets(count)
    work = tempfile.mkdtemp(prefix="school_bench.")
    network = server = None
    pcs = []
    try:
        stagger = 0.1 * count  # the PCs are switched on 0.1 s apart
        first = ceil_minute(datetime.datetime.now() + datetime.timedelta(seconds=20 + stagger + LEAD))
        network = Network(count)
        folder = os.path.join(work, "school")
        make_served_folder(folder, first)
        server = SchoolServer(args, network, folder, work)
        for i in range(count):
            pcs.append(Pc(args, i, network.pcs[i], offsets[i], work))
        for pc in pcs:
            pc.monitor.wait_running(0.2)
        b = first.timestamp()
        wait_until(b - LEAD - stagger)
        started = time.time()
        for pc in pcs:
            pc.start()
            time.sleep(0.1)
        while time.time() < b - 3 and not all(pc.has_downloaded() for pc in pcs):
            time.sleep(0.2)
        print("%d PCs, %s over HTTP, clocks set off by %s; %d of them had downloaded %.1f s after the first "
              "was started" % (count, WEB_SERVERS[web], describe_offsets(offsets),
                               sum(pc.has_downloaded() for pc in pcs), time.time() - started), flush=True)

        wait_until(b + CHANGE_AFTER)
        write_whole(os.path.join(folder, "zvonok", "calendar.ini"), calendar_file(first))
        changed = time.time()
        marker = first.strftime("%d.%m.%Y").encode()
        end = b + 5 * 60 + 8  # the shortened day's end, which is the ordinary day's lesson 2
        reached = {}
        while time.time() < end:
            for pc in pcs:
                if pc.index not in reached and pc.has_change(marker):
                    reached[pc.index] = time.time() - changed
            time.sleep(0.02)
        at = [(first + datetime.timedelta(minutes=m)).strftime("%H:%M") for m in range(7)]
        print_bells([(at[0] + " lesson 1", b), (at[1] + " break", b + 60),
                     (at[4] + " lesson 2 of the shortened day", b + 240),
                     (at[5] + " its end; lesson 2 of the ordinary day", b + 300),
                     # after the run on the server's clock: heard only from a PC whose clock is ahead
                     (at[6] + " end of the ordinary day *", b + 360)],
                    [onsets(pc.monitor.loud_times()) for pc in pcs], offsets)
        print("the change: today made a shortened day in the server's calendar at %s, lesson 2 a minute earlier"
              % datetime.datetime.fromtimestamp(changed).strftime("%H:%M:%S"))
        if reached:
            times = sorted(reached.values())
            print("it reached %d of %d PCs, median %.2f s, the last %.2f s after it was written; within 5 s %d, "
                  "within 70 s %d" % (len(times), count, statistics.median(times), times[-1],
                                      sum(t <= 5 for t in times), sum(t <= 70 for t in times)))
        if len(reached) < count:
            print("%d of %d PCs had not got it %.0f s after it was written" % (count - len(reached), count, end - changed))
        print(flush=True)
    finally:
        for pc in pcs:
            pc.close()
        if server:
            server.close()
        if network:
            network.close()
        shutil.rmtree(work, ignore_errors=True)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pcs", type=int, nargs="+", default=[10, 25, 50])
    parser.add_argument("--web", nargs="+", choices=list(WEB_SERVERS),
                        default=["reference", "nginx", "nginx-plain"])
    parser.add_argument("--app", default=os.path.join(here, "..", "build", "app"))
    parser.add_argument("--plain-greeting", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.plain_greeting:  # run by the benchmark itself in the server's namespace
        serve_plain_greeting()
        return
    if os.geteuid() != 0:
        sys.exit("school_bench: needs root, to make and remove network namespaces (run it with sudo)")
    args.app = os.path.abspath(args.app)
    bell_bench.use_recorder_of(args.app)
    args.source = os.path.abspath(os.path.join(here, ".."))
    args.server = os.path.join(args.app, "..", "tools", "urokomer-server")
    args.template_tool = os.path.join(args.app, "..", "tools", "make_settings_template")
    args.defaults = os.path.join(args.source, "resources", "settings_defaults.sql")
    for path in (os.path.join(args.app, "urokomer"), args.server, args.template_tool):
        if not os.path.exists(path):
            sys.exit("school_bench: no %s (build first)" % path)
    if not os.path.exists(FAKETIME):
        sys.exit("school_bench: no %s (apt-get install libfaketime)" % FAKETIME)
    if args.web != ["reference"] and shutil.which("nginx") is None:
        sys.exit("school_bench: no nginx (apt-get install nginx), or leave it out with --web reference")
    for tool in ("ip",):
        if shutil.which(tool) is None:
            sys.exit("school_bench: no %s (apt-get install iproute2)" % tool)
    bell_bench.ensure_tools()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("school_bench: stopped"))
    for web in args.web:
        for count in args.pcs:
            school_run(args, count, web)


if __name__ == "__main__":
    main()
