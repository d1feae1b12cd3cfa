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
import memory_bench  # noqa: E402  (the virtual display and the counting of wake-ups)

SETTLE_SECONDS = 10  # start-up settles


def measured(command, cwd, env, seconds, settle=SETTLE_SECONDS):
    process = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(settle)
        return memory_bench.idle_text(process.pid, seconds)
    finally:
        process.kill()
        process.wait()


def school_server(build, work):
    """The reference school server on loopback, serving a copy of the sample folder, its log in
    work/server.log: (process, its greeting port)."""
    served = os.path.join(work, "served")
    shutil.copytree(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "server-sample"), served)
    log = open(os.path.join(work, "server.log"), "w")
    process = subprocess.Popen([os.path.join(build, "tools", "urokomer-server"), "--folder", served, "--listen",
                                "127.0.0.1", "--tcp-port", "0", "--http-port", "0", "--user", "bench",
                                "--password", "bench"], stdout=subprocess.PIPE, stderr=log, text=True)
    log.close()
    for line in process.stdout:
        if line.startswith("tcp-port "):
            return process, int(line.split()[1])
    sys.exit("idle_bench: the school server did not start")


def measured_on_server(app, build, work, env, seconds):
    """The program at rest in server mode on the reference server, and the server beside it:
    after its first download the program holds one idle connection on which the server tells
    its changes. Returns the program's figures, the server's and whether the watch was held."""
    server, port = school_server(build, work)
    folder = os.path.join(work, "server-mode")
    shutil.copytree(app, folder)
    for name in ("data.bcs",):
        if os.path.exists(os.path.join(folder, name)):
            os.remove(os.path.join(folder, name))
    memory_bench.write_settings_template(build, folder, lambda sql: sql
                                         .replace("(3, '',  '0',  '0')", "(3, '127.0.0.1',  '0',  '0')")
                                         .replace("(4, '',  '0',  '0')", "(4, '%d',  '0',  '0')" % port)
                                         .replace("(7, '1', '1',  '')", "(7, '0', '1',  '')"))
    process = subprocess.Popen([os.path.join(folder, "urokomer")], cwd=folder, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        time.sleep(SETTLE_SECONDS)
        s0, c0 = memory_bench.wakeups_and_cpu(server.pid)
        program = memory_bench.idle_text(process.pid, seconds)
        s1, c1 = memory_bench.wakeups_and_cpu(server.pid)
        beside = "%5.2f wake-ups/s, %.3f %% of a core (over %d s)" % ((s1 - s0) / seconds, (c1 - c0) / seconds * 100,
                                                                      seconds)
        with open(os.path.join(work, "server.log")) as f:
            held = "watches for changes" in f.read()
        return program, beside, held
    finally:
        process.kill()
        process.wait()
        server.kill()
        server.wait()


def music_on(build, folder):
    """The folder's settings template with music during breaks (set_3 of row 1)."""
    memory_bench.write_settings_template(build, folder, lambda sql: re.sub(
        r"\(1, '([^']*)', +'([^']*)', +'[^']*'\)", r"(1, '\1', '\2', '1')", sql))


def long_track(work, seconds=60):
    """A track of a realistic length for the music folder: an mp3 when lame is there (as the
    folders of schools hold), else a WAV. Its path."""
    wav = os.path.join(work, "long.wav")
    bell_bench.write_wav(wav, seconds=seconds, freq=440)
    if shutil.which("lame"):
        mp3 = os.path.join(work, "01 long.mp3")
        subprocess.run(["lame", "--quiet", "-b", "128", wav, mp3], check=True)
        os.remove(wav)
        return mp3
    return wav


def measured_in_break(app, build, work, env, seconds, track=None):
    """The program while its break music plays: a lesson that ends at the next whole minute (at
    least 15 s away), then a break of ten minutes, so that the widget counts minutes, not the
    seconds of a bell's last minute; measured from 10 s into the break. With `track`, the music
    folder holds only that file instead of the demo tracks."""
    now = datetime.datetime.now()
    lesson_end = now.replace(second=0, microsecond=0) + datetime.timedelta(minutes=1)
    if (lesson_end - now).total_seconds() < 15:
        lesson_end += datetime.timedelta(minutes=1)
    folder = os.path.join(work, "music" if track is None else "music-long")
    bell_bench.make_program_folder(app, folder, lesson_end - datetime.timedelta(minutes=1))
    minute = datetime.timedelta(minutes=1)
    # The third field of a lesson is the break after it, in minutes.
    lines = [bell_bench.scheme_line(lesson_end - minute, lesson_end, "10"),
             bell_bench.scheme_line(lesson_end + 10 * minute, lesson_end + 11 * minute, " ")]
    lines += [":".join([" : : : : : "] * 7) + ":"] * 8
    with open(os.path.join(folder, "local", "Bench.ini"), "wb") as f:
        f.write("\r\n".join(lines + [""]).encode("cp1251"))
    music_on(build, folder)
    if track is not None:
        music = os.path.join(folder, "music")
        shutil.rmtree(music)
        os.mkdir(music)
        shutil.copy(track, music)
    process = subprocess.Popen([os.path.join(folder, "urokomer")], cwd=folder, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        time.sleep(max(0.0, (lesson_end - datetime.datetime.now()).total_seconds()) + 10)
        if len(memory_bench.tree(process.pid)) < 2:
            return "no music started", "", ""
        # The program alone and with its sound helper, over the same stretch of the break.
        seconds = min(seconds, 20)
        program = memory_bench.wakeups_and_cpu(process.pid, whole_tree=False)
        whole = memory_bench.wakeups_and_cpu(process.pid)
        time.sleep(seconds)
        program_after = memory_bench.wakeups_and_cpu(process.pid, whole_tree=False)
        whole_after = memory_bench.wakeups_and_cpu(process.pid)
        helper_rss = sum(memory_bench.rss_kib(pid) for pid in memory_bench.tree(process.pid)[1:])
        text = lambda a, b: "%5.2f wake-ups/s, %.3f %% of a core (over %d s)" % (
            (b[0] - a[0]) / seconds, (b[1] - a[1]) / seconds * 100, seconds)
        return text(program, program_after), text(whole, whole_after), "%.1f MB RSS" % (helper_rss / 1024)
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
        on_server, server_beside, held = measured_on_server(app, build, work, env, args.seconds)
        print("  the program at rest in server mode: %s" % on_server)
        print("    (the reference server's change watch %s)" % ("held" if held else "not held"))
        print("  the reference server beside it:     %s" % server_beside)
        program, with_helper, helper_rss = measured_in_break(app, build, work, env, args.seconds)
        track = long_track(work)
        long_program, long_with_helper, long_helper_rss = measured_in_break(app, build, work, env, args.seconds,
                                                                            track)
        wav = os.path.join(work, "music.wav")
        bell_bench.write_wav(wav, seconds=args.seconds + 5)
        player = measured(["paplay", wav], work, env, min(args.seconds, 20), settle=2)
        print("while break music plays:")
        print("  floor, paplay of a WAV:             %s" % player)
        print("  the demo tracks (about 9 s each):")
        print("    the program itself:               %s" % program)
        print("    the program and its sound helper: %s" % with_helper)
        print("    the sound helper:                 %s" % helper_rss)
        print("  one track of 60 s (%s):" % os.path.splitext(track)[1][1:])
        print("    the program itself:               %s" % long_program)
        print("    the program and its sound helper: %s" % long_with_helper)
        print("    the sound helper:                 %s" % long_helper_rss, flush=True)
    finally:
        server.close()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
