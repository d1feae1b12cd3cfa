#!/usr/bin/env python3
"""The bell as heard: how many ms after its boundary the first audible sample of a bell reaches
the sound server, for the real program on the real clock.

Starts a PulseAudio server of its own with a null sink, records the sink's monitor (with
build/bench/bench_monitor_recorder, which places every sample at the moment the sink plays it,
by the sound server's own figures of its latencies), and runs a copy of the assembled program
folder with a scheme whose lesson starts at the next whole minute (the first bell since the
program started) and ends a minute later (a later bell, the break). Beside it, two floors: a
short WAV played by a fresh `paplay` through the same server, from the moment paplay is
started, and the same sound written into a stream opened ahead (`pacat`) at the instant of a
whole second, from that second. The program's sound helper places a bell in a stream of
silence by the sound server's own timing, from the moment the clock tells it, the first bell
since the start as the ones after it. Prints p50 and max over the runs; a benchmark, not a test:
it gates nothing.

With --server-down the program runs in server mode against a closed loopback port, the
scheme lying in "server/" as the last download left it: the bell it rings from disk while it
waits for the server.

    bench/bell_bench.py [--runs N] [--app build/app] [--server-down] [--in-a-row 0|" "]
                        [--fault voices|sounds|helper]

With --fault the program folder's copy is damaged first, as a school's may be: "voices" makes
every voice file unplayable (empty, or 30 KB of random bytes), so the bells must come from
their fallbacks; "sounds" the bell files of sound/2 too, so only the program's own bell is left;
"helper" removes the sound helper program, so nothing can sound. Each run then
prints the bell lines of the program's log.

With --in-a-row the first bell starts a lesson that follows the one before at once, with the
given break between them ("0" or blank): the program starts during the first lesson.
"""

import argparse
import bisect
import datetime
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

RATE = 48000
AUDIBLE = 328                # -40 dBFS
LEAD_SECONDS = 15            # the program starts this long before the first bell

TOOLS = {"pulseaudio": "pulseaudio", "paplay": "pulseaudio-utils",
         "pactl": "pulseaudio-utils", "pacat": "pulseaudio-utils"}


def ensure_tools():
    missing = sorted({pkg for tool, pkg in TOOLS.items() if shutil.which(tool) is None})
    if not missing:
        return
    if os.geteuid() == 0 and shutil.which("apt-get"):
        print("installing: " + " ".join(missing), flush=True)
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends"] + missing,
                       env=env, check=False, stdout=subprocess.DEVNULL)
    still = sorted({pkg for tool, pkg in TOOLS.items() if shutil.which(tool) is None})
    if still:
        sys.exit("bell_bench: missing " + " ".join(still) + " (apt-get install " + " ".join(still) + ")")


class SoundServer:
    """A private PulseAudio with one null sink, ended on close."""

    def __init__(self, folder):
        self.folder = folder
        self.socket = os.path.join(folder, "native")
        config = os.path.join(folder, "pa.cfg")
        with open(config, "w") as out:
            out.write("load-module module-null-sink sink_name=bench rate=%d channels=1\n" % RATE)
            out.write("set-default-sink bench\n")
            out.write("load-module module-native-protocol-unix socket=%s auth-anonymous=1\n" % self.socket)
        env = dict(os.environ, HOME=folder, PULSE_RUNTIME_PATH=os.path.join(folder, "rt"),
                   PULSE_STATE_PATH=os.path.join(folder, "st"))
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-F", config],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.env = dict(os.environ, PULSE_SERVER="unix:" + self.socket)
        for _ in range(100):
            if subprocess.run(["pactl", "info"], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                return
            time.sleep(0.05)
        self.close()
        sys.exit("bell_bench: the sound server did not start")

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


# The recorder of the sink's monitor, built beside the program folder (build/bench/).
RECORDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "bench", "bench_monitor_recorder")


def use_recorder_of(app):
    """The recorder built with the program folder `app` (build/app beside build/bench)."""
    global RECORDER
    RECORDER = os.path.join(app, "..", "bench", "bench_monitor_recorder")
    if not os.path.exists(RECORDER):
        sys.exit("bell_bench: no %s (build first)" % RECORDER)


class Monitor:
    """Records the null sink's monitor. A sample is placed in time where the sound server puts
    it: the recorder asks it every 20 ms where the recording stands against what the sink
    plays (the monitor gets a sample when the sink renders it, which is up to the sink's whole
    latency before it is heard), and tells the wall time at which the recording's sample 0 is
    heard. A loud sample takes the median of the answers around it."""

    def __init__(self, server):
        self.process = subprocess.Popen([RECORDER, "bench.monitor", str(RATE), str(AUDIBLE)],
                                        env=server.env, stdout=subprocess.PIPE, text=True)
        self.lock = threading.Lock()
        self.count = 0           # samples received
        self.maps = []           # (arrival, wall µs at which sample 0 is heard), one per answer
        self.loud = []           # (arrival, index) of the first audible sample of every 10 ms with one
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        for line in self.process.stdout:
            words = line.split()
            arrived = time.time()
            with self.lock:
                if words[0] == "map":
                    self.maps.append((arrived, float(words[1])))
                elif words[0] == "loud":
                    self.loud.append((arrived, int(words[1])))
                elif words[0] == "count":
                    self.count = int(words[1])

    def wait_running(self, seconds=1.0):
        deadline = time.time() + 10
        while time.time() < deadline:
            with self.lock:
                if self.count >= seconds * RATE and self.maps:
                    return
            time.sleep(0.05)
        sys.exit("bell_bench: the monitor records nothing")

    def _offset_near(self, arrived):
        # The answers come in the order they arrive: the ones within 0.5 s are found by halving,
        # not by a scan of the whole recording's for every loud sample.
        start = bisect.bisect_left(self.maps, (arrived - 0.5, float("-inf")))
        end = bisect.bisect_right(self.maps, (arrived + 0.5, float("inf")))
        near = [offset for _, offset in self.maps[start:end]]
        if not near:
            close = self.maps[max(0, start - 1):start + 1]
            near = [min(close, key=lambda m: abs(m[0] - arrived))[1]]
        return sorted(near)[len(near) // 2] / 1e6

    def loud_times(self):
        """The wall times at which the first audible sample of every 10 ms that had one is heard."""
        with self.lock:
            return [self._offset_near(arrived) + k / RATE for arrived, k in self.loud] if self.maps else []

    def timeline_spread(self):
        """How far apart, in ms, the sound server's answers put sample 0, the middle 98 of 100
        and all: the timeline's own uncertainty (a single answer now and then is a few ms off,
        which the median of a loud sample's answers leaves out)."""
        with self.lock:
            offsets = sorted(offset for _, offset in self.maps)
        if not offsets:
            return float("nan"), float("nan")
        cut = len(offsets) // 100
        return (offsets[-1 - cut] - offsets[cut]) / 1000, (offsets[-1] - offsets[0]) / 1000

    def first_after(self, t, window=5.0):
        return next((x for x in self.loud_times() if t - 0.5 <= x <= t + window), None)

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def write_wav(path, seconds=0.3, freq=1000):
    n = int(RATE * seconds)
    import math
    frames = b"".join(struct.pack("<h", int(12000 * math.sin(2 * math.pi * freq * k / RATE))) for k in range(n))
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", 36 + len(frames)) + b"WAVEfmt ")
        out.write(struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16))
        out.write(b"data" + struct.pack("<I", len(frames)) + frames)


def paplay_floor(server, monitor, wav, runs):
    monitor.wait_running()
    subprocess.run(["paplay", wav], env=server.env, check=False)  # warms the server up; not counted
    figures = []
    for _ in range(runs):
        time.sleep(0.7)
        started = time.time()
        subprocess.run(["paplay", wav], env=server.env, check=False)
        time.sleep(0.2)
        heard = monitor.first_after(started, 2.0)
        if heard is not None:
            figures.append((heard - started) * 1000)
    return figures


def open_stream_floor(server, monitor, wav, runs):
    """The floor of a bell on its second: a stream opened ahead (pacat, 10 ms of latency) is
    written the beep at the instant of a whole second, and heard this long after it."""
    with open(wav, "rb") as f:
        beep = f.read()[44:]
    stream = subprocess.Popen(["pacat", "--playback", "--raw", "--format=s16le", "--rate=%d" % RATE,
                               "--channels=1", "--latency-msec=10"], env=server.env, stdin=subprocess.PIPE)
    figures = []
    try:
        time.sleep(1.0)
        for _ in range(runs):
            boundary = int(time.time()) + 2
            time.sleep(max(0.0, boundary - time.time() - 0.002))
            while time.time() < boundary:
                pass
            stream.stdin.write(beep)
            stream.stdin.flush()
            time.sleep(0.6)
            heard = monitor.first_after(boundary, 1.0)
            if heard is not None:
                figures.append((heard - boundary) * 1000)
    finally:
        stream.stdin.close()
        stream.wait(timeout=10)
    return figures


def scheme_line(start, end, brk):
    day = "%d:%02d:%d:%02d:1:%s" % (start.hour, start.minute, end.hour, end.minute, brk)
    return ":".join([day] * 7) + ":"


def closed_port():
    """A loopback port nobody listens on."""
    import socket
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def server_mode_template(folder, tool, sql, address="127.0.0.1", port=None):
    """The settings template with the schedules from the server at `address` and TCP `port`
    (a closed loopback port unless given)."""
    with open(sql) as f:
        defaults = f.read()
    defaults = defaults.replace("(3, '',  '0',  '0')", "(3, '%s',  '0',  '0')" % address)
    defaults = defaults.replace("(4, '',  '0',  '0')", "(4, '%d',  '0',  '0')" % (port or closed_port()))
    defaults = defaults.replace("(7, '1', '1',  '')", "(7, '0', '1',  '')")
    changed = os.path.join(folder, "server_mode.sql")
    with open(changed, "w") as out:
        out.write(defaults)
    template = os.path.join(folder, "data.000")
    os.remove(template)
    subprocess.run([tool, changed, os.path.join(folder, "urokomer.ini"), template], check=True)
    os.remove(changed)


def damage(folder, fault):
    if fault == "helper":
        os.remove(os.path.join(folder, "urokomer_sound"))
    else:
        for sounds in ["1"] if fault == "voices" else ["1", "2"]:
            for root, _, files in os.walk(os.path.join(folder, "sound", sounds)):
                for k, name in enumerate(sorted(files)):
                    with open(os.path.join(root, name), "wb") as out:
                        out.write(b"" if k % 2 else os.urandom(30 * 1024))


def log_lines(folder):
    try:
        with open(os.path.join(folder, "urokomer.log"), encoding="utf-8", errors="replace") as log:
            return [line.rstrip("\n") for line in log if " bell " in line]
    except OSError:
        return []


# The plain scenario: a lesson at the first bell, a break, a second lesson; nothing damaged.
PLAIN = argparse.Namespace(fault=None, server_down=None, in_a_row=None)


def make_program_folder(app, folder, first_bell, scenario=PLAIN):
    shutil.copytree(app, folder)
    if scenario.fault:
        damage(folder, scenario.fault)
    for name in ("data.bcs",):
        if os.path.exists(os.path.join(folder, name)):
            os.remove(os.path.join(folder, name))
    local = os.path.join(folder, "local")
    with open(os.path.join(local, "spisok.ini"), "rb") as f:
        header = f.read().decode("cp1251").split("\r\n")[:6]
    for name in os.listdir(local):
        os.remove(os.path.join(local, name))
    if scenario.server_down:
        server_mode_template(folder, *scenario.server_down)
        local = os.path.join(folder, "server")
        os.makedirs(local, exist_ok=True)
    with open(os.path.join(local, "spisok.ini"), "wb") as f:
        f.write("\r\n".join(header + ["Bench", ""]).encode("cp1251"))
    minute = datetime.timedelta(minutes=1)
    if scenario.in_a_row is None:
        lines = [scheme_line(first_bell, first_bell + minute, "1"),
                 scheme_line(first_bell + 2 * minute, first_bell + 3 * minute, " ")]
    else:  # under way at the start; the next lesson begins at first_bell, as it ends
        lines = [scheme_line(first_bell - 3 * minute, first_bell, scenario.in_a_row),
                 scheme_line(first_bell, first_bell + minute, " ")]
    lines += [":".join([" : : : : : "] * 7) + ":"] * 8
    with open(os.path.join(local, "Bench.ini"), "wb") as f:
        f.write("\r\n".join(lines + [""]).encode("cp1251"))


def bell_run(app, server, monitor, work, scenario):
    # The first bell at the next whole minute at least LEAD_SECONDS + 2 away.
    now = datetime.datetime.now()
    first = (now + datetime.timedelta(seconds=LEAD_SECONDS + 2 + 60)).replace(second=0, microsecond=0)
    first -= datetime.timedelta(minutes=1)
    if (first - now).total_seconds() < LEAD_SECONDS + 2:
        first += datetime.timedelta(minutes=1)
    folder = os.path.join(work, "app-%d" % int(time.time()))
    make_program_folder(app, folder, first, scenario)
    runtime = tempfile.mkdtemp(dir=work)
    os.chmod(runtime, 0o700)
    time.sleep(max(0.0, (first - datetime.datetime.now()).total_seconds() - LEAD_SECONDS))
    env = dict(server.env, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=runtime,
               QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"))
    program = subprocess.Popen([os.path.join(folder, "urokomer")], cwd=folder, env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    second = first + datetime.timedelta(minutes=1)
    time.sleep(max(0.0, (second - datetime.datetime.now()).total_seconds() + 4))
    program.send_signal(signal.SIGTERM)
    try:
        program.wait(timeout=10)
    except subprocess.TimeoutExpired:
        program.kill()
        program.wait()
    if scenario.fault:
        for line in log_lines(folder):
            print("  log: " + line, flush=True)
    shutil.rmtree(folder, ignore_errors=True)
    shutil.rmtree(runtime, ignore_errors=True)
    late = []
    for boundary in (first, second):
        heard = monitor.first_after(boundary.timestamp())
        late.append(None if heard is None else (heard - boundary.timestamp()) * 1000)
    return late


def summary(figures):
    if not figures:
        return "no sound heard"
    ordered = sorted(figures)
    p50 = ordered[len(ordered) // 2] if len(ordered) % 2 else (ordered[len(ordered) // 2 - 1] + ordered[len(ordered) // 2]) / 2
    return "p50 %6.1f ms   max %6.1f ms   (%d runs)" % (p50, ordered[-1], len(ordered))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--app", default=os.path.join(here, "..", "build", "app"))
    parser.add_argument("--server-down", action="store_true",
                        help="server mode, the server's port closed, the scheme in server/")
    parser.add_argument("--in-a-row", metavar="BREAK", help='the first bell starts a lesson that follows '
                        'the one before at once, with this break between them ("0" or " ")')
    parser.add_argument("--fault", choices=["voices", "sounds", "helper"])
    args = parser.parse_args()
    app = os.path.abspath(args.app)
    if not os.path.exists(os.path.join(app, "urokomer")):
        sys.exit("bell_bench: no program folder at %s (build first)" % app)
    use_recorder_of(app)
    ensure_tools()
    # The scenario of each run: the options, the server mode's template maker with its input.
    scenario = args
    if args.server_down:
        tool = os.path.join(app, "..", "tools", "make_settings_template")
        if not os.path.exists(tool):
            sys.exit("bell_bench: no %s (build first)" % tool)
        scenario.server_down = (tool, os.path.join(here, "..", "resources", "settings_defaults.sql"))
    work = tempfile.mkdtemp(prefix="bell_bench.")
    server = SoundServer(work)
    monitor = Monitor(server)
    try:
        wav = os.path.join(work, "beep.wav")
        write_wav(wav)
        floor = paplay_floor(server, monitor, wav, args.runs)
        print("floor, a fresh paplay of a short WAV:  " + summary(floor), flush=True)
        open_floor = open_stream_floor(server, monitor, wav, args.runs)
        print("floor, an open stream written on time: " + summary(open_floor), flush=True)
        firsts, laters, missing = [], [], 0
        for run in range(args.runs):
            first, later = bell_run(app, server, monitor, work, scenario)
            print("run %d: first bell %s ms, later bell %s ms" % (
                run + 1, "none" if first is None else "%.1f" % first, "none" if later is None else "%.1f" % later),
                flush=True)
            missing += (first is None) + (later is None)
            firsts += [first] if first is not None else []
            laters += [later] if later is not None else []
        extra = ((", server mode with the server down" if scenario.server_down else "")
                 + (", damaged: " + scenario.fault if scenario.fault else ""))
        print("program folder: %s, sound server: private null sink, threshold -40 dBFS, placed by the "
              "server's latencies (answers within %.2f ms, 98 of 100; all within %.2f ms)%s"
              % ((app,) + monitor.timeline_spread() + (extra,)))
        if scenario.in_a_row is not None:
            print("scheme: the first bell starts a lesson right after another, break %r" % scenario.in_a_row)
        print("first bell since start:               " + summary(firsts))
        print("later bell:                           " + summary(laters))
        print("floor, a fresh paplay:                " + summary(floor))
        print("floor, an open stream on the second:  " + summary(open_floor))
        if missing:
            print("bells not heard at all: %d" % missing)
    finally:
        monitor.close()
        server.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
