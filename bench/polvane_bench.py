#!/usr/bin/env python3
"""Measures the real Polvane binary as a user drives it, beside the serial
programs a user would pick instead, and prints one table.

Everything runs in a private X server (Xvfb) without a window manager, with
the accessibility bridge and the session bus off (they add traffic of their
own). Each device is the simulated logger on its own pseudo-terminal, paced
at the line rate. Every wait is bounded; every process started here is ended
on the way out, also on Ctrl-C. See bench/README.md for the method.
"""

import argparse
import hashlib
import os
import random
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

import bench_report as report

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
MIB = 1024 * 1024
RATES = [4800, 9600, 19200, 38400, 57600]  # baud index 0..4 of the preference file
UNPACED = 4_000_000_000  # simlogger --baud this high: 16 bytes every few ns
POLL = 0.002  # seconds between looks at files, processes and windows
SILENCE_MS = 1080  # picocom --exit-after: the same silence that ends a reception
CHUNK = 80  # bytes a tick reads at most: 80 per 5 ms is the design ceiling of 16 000 B/s
NO_PORT = "/dev/null-port"  # a peer at rest is pointed at a port that does not exist


class Failure(Exception):
    """A step that did not do what it should; the message says which."""


def wait_for(what, timeout, probe):
    """Polls probe() every POLL seconds until it returns something true."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(POLL)


def cpu_seconds(pid):
    """utime + stime of a live process, from /proc/<pid>/stat."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except FileNotFoundError:
        raise Failure(f"process {pid} ended before its CPU time was read") from None
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def status_kib(pid, key):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
    except FileNotFoundError:
        raise Failure(f"process {pid} ended before its {key} was read") from None
    raise Failure(f"no {key} for process {pid}")


def holds_file(pid, path):
    """Whether process pid has path open."""
    fd_dir = f"/proc/{pid}/fd"
    for fd in os.listdir(fd_dir):
        try:
            if os.readlink(os.path.join(fd_dir, fd)) == path:
                return True
        except OSError:
            pass
    return False


def file_size(path):
    try:
        return os.stat(path).st_size
    except FileNotFoundError:
        return -1


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class Processes:
    """Every child, each in its own process group, so that clean-up ends it
    and whatever it started, and nothing else."""

    def __init__(self):
        self.children = []

    def start(self, argv, **kwargs):
        try:
            child = subprocess.Popen(argv, start_new_session=True, **kwargs)
        except OSError as e:
            raise Failure(f"cannot start {argv[0]}: {e}") from e
        self.children.append(child)
        return child

    def end(self, child, grace=3.0):
        if child.poll() is None:
            try:
                os.killpg(child.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                child.wait(grace)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(child.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                child.wait(grace)
        if child in self.children:
            self.children.remove(child)

    def end_all(self):
        for child in reversed(list(self.children)):
            try:
                self.end(child)
            except Exception as e:  # clean-up goes on with the others
                print(f"bench: could not end process {child.pid}: {e}", file=sys.stderr)


class Display:
    """A private X server on a display number it picks itself."""

    def __init__(self, procs):
        read_end, write_end = os.pipe()
        self.server = procs.start(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        ready, _, _ = select.select([read_end], [], [], 15)
        number = os.read(read_end, 32).decode().strip() if ready else ""
        os.close(read_end)
        if not number:
            raise Failure("Xvfb did not report a display within 15 s")
        self.name = ":" + number

    def windows(self, pattern, pid=None):
        """Ids of visible windows whose name matches pattern (a regex)."""
        argv = ["xdotool", "search", "--all", "--onlyvisible"]
        if pid is not None:
            argv += ["--pid", str(pid)]
        argv += ["--name", pattern]
        out = subprocess.run(argv, env=self.env(), capture_output=True, text=True, timeout=10).stdout
        return out.split()

    def names(self, pid):
        """Names of the visible windows of process pid."""
        names = []
        for w in self.windows(".", pid):
            out = subprocess.run(["xdotool", "getwindowname", w], env=self.env(), capture_output=True,
                                 text=True, timeout=10).stdout.strip()
            names.append(out)
        return names

    def xdotool(self, *args):
        done = subprocess.run(["xdotool", *args], env=self.env(), capture_output=True, text=True, timeout=20)
        if done.returncode != 0:
            raise Failure(f"xdotool {' '.join(args)} failed: {done.stderr.strip()}")

    def env(self, home=None):
        env = dict(os.environ)
        for key in ("DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "SESSION_MANAGER", "XAUTHORITY",
                    "QT_QPA_PLATFORM", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            env.pop(key, None)
        env.update(DISPLAY=self.name, NO_AT_BRIDGE="1", QT_ACCESSIBILITY="0", GTK_A11Y="none",
                   DBUS_SESSION_BUS_ADDRESS="disabled:", QT_QPA_PLATFORM="xcb", LANG="C.UTF-8")
        if home:
            env.update(HOME=home, XDG_RUNTIME_DIR=os.path.join(home, "run"))
        return env


class Logger:
    """One simulated logger on its own pseudo-terminal. Notes when it sent its
    last byte and when it ended (the receiver closed the port, or it vanished)."""

    def __init__(self, procs, simlogger, log_path, baud, link=None, delay_ms=None, vanish_after=None):
        argv = [simlogger, "--baud", str(baud), "--file", log_path]
        if link:
            argv += ["--link", link]
        if delay_ms is not None:
            argv += ["--delay", str(delay_ms)]
        if vanish_after is not None:
            argv += ["--vanish-after", str(vanish_after)]
        self.sent_at = None
        self.sent_bytes = None
        self.ended_at = None
        self.child = procs.start(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        ready, _, _ = select.select([self.child.stdout], [], [], 10)
        self.port = self.child.stdout.readline().strip() if ready else ""
        if not self.port:
            raise Failure(f"simulated logger printed no port: {self.child.stderr.read() if self.child.poll() is not None else 'no answer in 10 s'}")
        self.stderr = []
        threading.Thread(target=self._watch_stderr, daemon=True).start()
        threading.Thread(target=self._watch_end, daemon=True).start()

    def _watch_stderr(self):
        for line in self.child.stderr:
            if line.startswith("session 1: sent ") and self.sent_at is None:
                self.sent_at = time.monotonic()
                self.sent_bytes = int(line.split()[3])
            else:
                self.stderr.append(line.rstrip())

    def _watch_end(self):
        self.child.wait()
        self.ended_at = time.monotonic()


class Bench:
    def __init__(self, args, procs, display, scratch):
        self.args = args
        self.procs = procs
        self.display = display
        self.scratch = scratch
        build = os.path.abspath(args.build)
        self.polvane = os.path.join(build, "src", "app", "Polvane")
        self.simlogger = os.path.join(build, "tools", "polvane-simlogger")
        for program in (self.polvane, self.simlogger):
            if not os.access(program, os.X_OK):
                raise Failure(f"{program} is missing: run make build first")
        self.counter = 0
        self.logs = self._make_logs()

    # -- sample logs, of our own making, the same bytes on every run ---------

    def _make_logs(self):
        rng = random.Random(20261222)
        every_value = bytearray()
        for _ in range(4):  # four shuffles: each of the 256 values four times
            values = list(range(256))
            rng.shuffle(values)
            every_value += bytes(values)
        with open(os.path.join(ROOT, "tools", "sample_track.log"), "rb") as f:
            track = f.read()
        logs = {
            "every-value": bytes(every_value),
            "unpaced": bytes(every_value) * self.args.unpaced_kib,  # 1 KiB each
            "text-57600": (track * (self.args.kib_57600 * 1024 // len(track) + 1))[:self.args.kib_57600 * 1024],
            "text-4800": (track * (self.args.kib_4800 * 1024 // len(track) + 1))[:self.args.kib_4800 * 1024],
            "random-57600": bytes(rng.getrandbits(8) for _ in range(self.args.kib_57600 * 1024)),
        }
        paths = {}
        for name, data in logs.items():
            path = os.path.join(self.scratch, name + ".log")
            with open(path, "wb") as f:
                f.write(data)
            paths[name] = path
        return paths

    def new_dir(self, what):
        self.counter += 1
        path = os.path.join(self.scratch, f"{self.counter:03d}-{what}")
        os.makedirs(os.path.join(path, "run"), mode=0o700)
        return path

    # -- Polvane, driven through its window ------------------------------------

    def launch_polvane(self, rate_index, handshake=0, link=None):
        """Starts Polvane in a fresh start directory holding a preference file
        with the given settings; returns (child, dir, window, seconds to map)."""
        home = self.new_dir("polvane")
        with open(os.path.join(home, "Gavotin.prf"), "wb") as f:
            f.write(struct.pack("<iii", rate_index, 0, handshake))
        env = self.display.env(home)
        env["POLVANE_COM1"] = link or os.path.join(home, "no-device")
        begin = time.monotonic()
        child = self.procs.start([self.polvane], cwd=home, env=env, stdout=subprocess.DEVNULL,
                                 stderr=open(os.path.join(home, "stderr"), "w"))
        window = wait_for("the Polvane window", 20, lambda: self.display.windows("^Polvane$", child.pid))[0]
        mapped = time.monotonic() - begin
        return child, home, window, mapped

    def browse(self, child, window, track):
        """Browse, type the path into the save dialog, Enter."""
        self.display.xdotool("windowfocus", "--sync", window)
        self.display.xdotool("key", "--delay", "15", "Tab", "Tab", "Tab", "space")
        dialog = wait_for("the Save As dialog", 10, lambda: self.display.windows("^Save As$", child.pid))[0]
        self.display.xdotool("windowfocus", "--sync", dialog)
        self.display.xdotool("type", "--delay", "2", track)
        self.display.xdotool("key", "Return")
        wait_for("the Save As dialog to close", 10, lambda: not self.display.windows("^Save As$", child.pid))

    def press_receive(self, window):
        """Focus is back on Browse after the dialog; the next control is Receive."""
        self.display.xdotool("windowfocus", "--sync", window)
        self.display.xdotool("key", "--delay", "15", "Tab", "space")

    def end_polvane(self, child):
        self.procs.end(child)

    # -- one capture: Polvane and picocom, each on its own logger, together ----

    def capture(self, log_name, rate, with_picocom=True, with_cutecom=False):
        log = self.logs[log_name]
        size = os.path.getsize(log)
        logger_baud = UNPACED if rate is None else rate
        rate_index = RATES.index(rate) if rate else RATES.index(57600)
        run = {"log": log_name, "bytes": size}

        home = self.new_dir("capture")
        link = os.path.join(home, "com1")
        logger = Logger(self.procs, self.simlogger, log, logger_baud, link=link)
        child, pv_home, window, _ = self.launch_polvane(rate_index, link=link)
        track = os.path.join(pv_home, "track.trk")
        self.browse(child, window, track)
        run["rss_before_kib"] = status_kib(child.pid, "VmHWM")

        peer = None
        if with_picocom:
            peer_logger = Logger(self.procs, self.simlogger, log, logger_baud)
            peer_log = os.path.join(home, "picocom.log")
            peer = Picocom(self.procs, peer_logger.port, rate or 57600, peer_log)

        cute = None
        if with_cutecom:
            cute = CuteComCapture(self, log, rate)

        cpu_before = cpu_seconds(child.pid)
        if cute:
            cute.open()
        self.press_receive(window)

        budget = 30 + size * 10 / (rate or 160_000) * 1.5
        deadline = time.monotonic() + budget
        seen = {}
        first = None
        while True:
            now = time.monotonic()
            if now > deadline:
                raise Failure(f"capture of {log_name} not finished after {budget:.0f} s "
                              f"(track file {file_size(track)} of {size} bytes, logger: {logger.stderr})")
            got = file_size(track)
            if first is None and got > 0:
                first = (now, got)
            if "full" not in seen and got >= size - size % CHUNK:
                seen["full"] = now
            if "complete" not in seen and got >= size:
                seen["complete"] = now
            if "complete" in seen and "closed" not in seen and not holds_file(child.pid, track):
                seen["closed"] = now
            if logger.ended_at is not None and "cpu" not in seen:
                seen["cpu"] = cpu_seconds(child.pid)
                seen["rss"] = status_kib(child.pid, "VmHWM")
            if peer:
                peer.look(now, size)
            if cute:
                cute.look(now)
            if "cpu" in seen and "closed" in seen and (not peer or peer.done()) and (not cute or cute.done()):
                break
            time.sleep(POLL)

        if logger.sent_at is None:
            raise Failure(f"logger for {log_name} never reported its last byte: {logger.stderr}")
        run["exact"] = sha256(track) == sha256(log)
        run["cpu_per_mib"] = (seen["cpu"] - cpu_before) / (size / MIB)
        run["rss_kib"] = seen["rss"]
        run["to_complete"] = seen["complete"] - logger.sent_at
        run["to_closed"] = seen["closed"] - logger.sent_at
        run["to_released"] = logger.ended_at - logger.sent_at
        # Up to the last whole chunk: the short chunk after it waits out the
        # read's 200 ms interval time-out, which is no measure of throughput.
        if first and seen["full"] > first[0]:
            run["rate_bps"] = (size - size % CHUNK - first[1]) / (seen["full"] - first[0])
        run["windows_after"] = self.display.names(child.pid)
        self.end_polvane(child)
        self.procs.end(logger.child)
        if peer:
            run["peer"] = peer.result(log, size, peer_logger)
            self.procs.end(peer_logger.child)
        if cute:
            run["cutecom"] = cute.result(size)
        return run

    # -- launch and idle measurements ------------------------------------------

    def launch_peer(self, which, port=NO_PORT, rate=57600):
        home = self.new_dir(which)
        os.makedirs(os.path.join(home, ".config"))
        env = self.display.env(home)
        if which == "gtkterm" and port == NO_PORT:
            # No configuration file: gtkterm opens nothing and shows no box.
            argv, pattern = ["gtkterm", "--port", port, "--speed", str(rate)], "^GTKTerm"
        elif which == "gtkterm":
            write_gtkterm_settings(home, port, rate)
            argv, pattern = ["gtkterm", "--config", "default"], "^GTKTerm"
        else:
            write_cutecom_settings(home, port, rate)
            argv, pattern = ["cutecom"], "^CuteCom"
        begin = time.monotonic()
        child = self.procs.start(argv, cwd=home, env=env, stdout=subprocess.DEVNULL,
                                 stderr=open(os.path.join(home, "stderr"), "w"))
        window = wait_for(f"the {which} window", 20, lambda: self.display.windows(pattern, child.pid))[0]
        return child, window, time.monotonic() - begin

    def launch_times(self):
        times = {"Polvane": [], "gtkterm": [], "CuteCom": []}
        for _ in range(self.args.launch_runs):
            child, _, _, mapped = self.launch_polvane(RATES.index(57600))
            times["Polvane"].append(mapped)
            self.end_polvane(child)
            for which, key in (("gtkterm", "gtkterm"), ("cutecom", "CuteCom")):
                child, _, mapped = self.launch_peer(which)
                times[key].append(mapped)
                self.procs.end(child)
        return times

    def idle_round(self, seconds):
        """Three Polvanes at once: at rest, awaiting a silent line, and after
        the device vanished; beside them gtkterm and CuteCom at rest and
        picocom on a silent line. CPU share over the same window."""
        silent = 3_600_000  # ms: the logger waits this long before its first byte
        logs = self.logs["every-value"]
        rest, _, _, _ = self.launch_polvane(RATES.index(57600))

        home = self.new_dir("awaiting")
        link_a = os.path.join(home, "com1")
        logger_a = Logger(self.procs, self.simlogger, logs, 57600, link=link_a, delay_ms=silent)
        awaiting, home_a, win_a, _ = self.launch_polvane(RATES.index(57600), link=link_a)
        self.browse(awaiting, win_a, os.path.join(home_a, "track.trk"))

        home = self.new_dir("vanish")
        link_v = os.path.join(home, "com1")
        logger_v = Logger(self.procs, self.simlogger, logs, 57600, link=link_v, vanish_after=0)
        vanished, home_v, win_v, _ = self.launch_polvane(RATES.index(57600), link=link_v)
        self.browse(vanished, win_v, os.path.join(home_v, "track.trk"))

        gtkterm, _, _ = self.launch_peer("gtkterm")
        cutecom, _, _ = self.launch_peer("cutecom")
        logger_p = Logger(self.procs, self.simlogger, logs, 57600, delay_ms=silent)
        picocom = Picocom(self.procs, logger_p.port, 57600, os.path.join(home, "picocom.log"), exit_after=False)

        self.press_receive(win_a)
        self.press_receive(win_v)
        wait_for("the vanishing logger to drop off", 20, lambda: logger_v.ended_at)
        wait_for("the awaiting logger to see the line raw", 20,
                 lambda: holds_port(awaiting.pid, logger_a.port))
        time.sleep(1.5)  # let the vanished reception end and its box, if any, settle

        watched = {"Polvane at rest": rest, "Polvane awaiting": awaiting, "Polvane vanished": vanished,
                   "gtkterm at rest": gtkterm, "CuteCom at rest": cutecom, "picocom awaiting": picocom.child}
        for k, c in watched.items():
            if c.poll() is not None:
                raise Failure(f"{k}: the process ended before the measurement (exit status {c.returncode})")
        before = {k: cpu_seconds(c.pid) for k, c in watched.items()}
        begin = time.monotonic()
        time.sleep(seconds)
        elapsed = time.monotonic() - begin
        share = {k: (cpu_seconds(c.pid) - before[k]) / elapsed for k, c in watched.items()}
        notes = {"Polvane awaiting": self.display.names(awaiting.pid),
                 "Polvane vanished": self.display.names(vanished.pid)}
        for c in (rest, awaiting, vanished, gtkterm, cutecom, picocom.child):
            self.procs.end(c)
        for lg in (logger_a, logger_v, logger_p):
            self.procs.end(lg.child)
        return share, notes

    def peer_rss(self):
        """Peak RSS of gtkterm and CuteCom, 3 s after each was told to open a
        logger's port, and whether it still holds it (gtkterm drops a
        pseudo-terminal at once: see README)."""
        result = {}
        for which, key in (("gtkterm", "gtkterm"), ("cutecom", "CuteCom")):
            logger = Logger(self.procs, self.simlogger, self.logs["every-value"], 57600)
            child, window, _ = self.launch_peer(which, logger.port)
            if which == "cutecom":
                click_cutecom_open(self.display, window)
            time.sleep(3)
            result[key] = status_kib(child.pid, "VmHWM")
            result[key + " held port"] = holds_port(child.pid, logger.port)
            self.procs.end(child)
            self.procs.end(logger.child)
        return result


class CuteComCapture:
    """CuteCom showing what its own logger sends. It has no end of its own,
    so its CPU time is taken from Open until 1.3 s after its logger's last
    byte (Polvane's own tail from last byte to port released)."""

    TAIL = 1.3

    def __init__(self, bench, log, rate):
        self.bench = bench
        self.logger = Logger(bench.procs, bench.simlogger, log, rate or 57600)
        self.child, self.window, _ = bench.launch_peer("cutecom", self.logger.port, rate or 57600)
        self.cpu = None
        self.rss = None

    def open(self):
        self.cpu_before = cpu_seconds(self.child.pid)
        click_cutecom_open(self.bench.display, self.window)

    def look(self, now):
        if self.cpu is None and self.logger.sent_at is not None and now >= self.logger.sent_at + self.TAIL:
            self.cpu = cpu_seconds(self.child.pid)
            self.rss = status_kib(self.child.pid, "VmHWM")

    def done(self):
        return self.cpu is not None

    def result(self, size):
        received = self.logger.sent_bytes
        self.bench.procs.end(self.child)
        self.bench.procs.end(self.logger.child)
        if received != size:
            raise Failure(f"CuteCom's logger sent {received} of {size} bytes")
        return {"cpu_per_mib": (self.cpu - self.cpu_before) / (size / MIB), "rss_kib": self.rss}


def holds_port(pid, port):
    return holds_file(pid, port)


def write_gtkterm_settings(home, port, rate):
    """gtkterm opens the port of the configuration it is told to load; its
    --port and --speed alone open nothing."""
    with open(os.path.join(home, ".config", ".gtktermrc"), "w") as f:
        f.write(f"[default]\nport = {port}\nspeed = {rate}\nbits = 8\nstopbits = 1\nparity = none\n"
                "flow = none\nwait_delay = 0\nwait_char = -1\nrs485_rts_time_before_tx = 30\n"
                "rs485_rts_time_after_tx = 30\necho = False\ncrlfauto = False\n"
                "font = \"Monospace, 12\"\n")


def write_cutecom_settings(home, port, rate):
    """CuteCom reads its device and rate from its session settings."""
    path = os.path.join(home, ".config", "CuteCom")
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, "CuteCom5.conf"), "w") as f:
        f.write("[sessions]\n1\\BaudRate=%d\n1\\DataBits=8\n1\\Device=%s\n1\\FlowControl=0\n"
                "1\\OpenMode=1\n1\\Parity=0\n1\\StopBits=1\n1\\autoReconnect=false\n1\\name=Default\n"
                "1\\showCtrlCharacters=false\n1\\showTimestamp=false\nsize=1\n" % (rate, port))


def click_cutecom_open(display, window):
    """The Open button sits at the left end of the top row."""
    display.xdotool("mousemove", "--window", window, "50", "43", "click", "1")


class Picocom:
    """picocom logging to a file, ending itself after SILENCE_MS of silence.
    Its CPU time and peak RSS come from wait4() when it ends."""

    def __init__(self, procs, port, rate, log_path, exit_after=True):
        self.log_path = log_path
        ending = ["--exit-after", str(SILENCE_MS)] if exit_after else []
        # Its keyboard is a terminal of its own that nobody types on: at the
        # end of a file for standard input it would quit. What it shows goes
        # nowhere, as if to a terminal that keeps up.
        self.keyboard, keyboard_side = os.openpty()
        self.child = procs.start(
            ["picocom", "--baud", str(rate), "--flow", "n", "--quiet", "--nolock", "--logfile", log_path,
             *ending, port],
            stdin=keyboard_side, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(keyboard_side)
        self.complete_at = None
        self.usage = None
        self.exited_at = None
        threading.Thread(target=self._reap, daemon=True).start()

    def _reap(self):
        try:
            _, _, usage = os.wait4(self.child.pid, 0)
        except ChildProcessError:  # reaped by clean-up first
            return
        self.exited_at = time.monotonic()
        self.usage = usage
        self.child.returncode = 0

    def look(self, now, size):
        if self.complete_at is None and file_size(self.log_path) >= size:
            self.complete_at = now

    def done(self):
        return self.usage is not None and self.complete_at is not None

    def result(self, log, size, logger):
        return {
            "exact": sha256(self.log_path) == sha256(log),
            "cpu_per_mib": (self.usage.ru_utime + self.usage.ru_stime) / (size / MIB),
            "rss_kib": self.usage.ru_maxrss,
            "to_complete": self.complete_at - logger.sent_at,
            "to_released": logger.ended_at - logger.sent_at,
        }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=3, help="runs of each paced capture (default 3)")
    parser.add_argument("--kib-57600", type=int, default=256, help="payload at 57600 (KiB, default 256)")
    parser.add_argument("--kib-4800", type=int, default=32, help="payload at 4800 (KiB, default 32)")
    parser.add_argument("--unpaced-kib", type=int, default=64, help="unpaced payload (KiB, default 64)")
    parser.add_argument("--idle-seconds", type=float, default=30)
    parser.add_argument("--idle-rounds", type=int, default=3)
    parser.add_argument("--launch-runs", type=int, default=7)
    parser.add_argument("--label", default="", help="shown above the table, e.g. the commit")
    args = parser.parse_args()

    procs = Processes()
    scratch = tempfile.mkdtemp(prefix="polvane-bench-")
    started = time.monotonic()

    def stop(signum, _frame):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGHUP, stop)
    try:
        display = Display(procs)
        bench = Bench(args, procs, display, scratch)
        results = {"label": args.label}

        def step(name, work):
            print(f"bench: {name} ...", file=sys.stderr, flush=True)
            t = time.monotonic()
            value = work()
            print(f"bench: {name} done in {time.monotonic() - t:.0f} s", file=sys.stderr, flush=True)
            return value

        results["launch"] = step("launch times", bench.launch_times)
        results["exact"] = step("byte-exact at each rate", lambda: [
            (rate, bench.capture("every-value", rate, with_picocom=False)) for rate in RATES + [None]])
        results["unpaced"] = step("unpaced throughput", lambda: [
            bench.capture("unpaced", None, with_picocom=False) for _ in range(args.runs)])
        results["text-57600"] = step("text log at 57600 with picocom and CuteCom", lambda: [
            bench.capture("text-57600", 57600, with_cutecom=True) for _ in range(args.runs)])
        results["random-57600"] = step("random bytes at 57600 with picocom and CuteCom", lambda: [
            bench.capture("random-57600", 57600, with_cutecom=True) for _ in range(args.runs)])
        results["text-4800"] = step("text log at 4800 with picocom", lambda: [
            bench.capture("text-4800", 4800) for _ in range(args.runs)])
        results["peer_rss"] = step("gtkterm and CuteCom on a port", bench.peer_rss)
        results["idle"] = step("CPU share while idle", lambda: [
            bench.idle_round(args.idle_seconds) for _ in range(args.idle_rounds)])
        results["sizes"] = {"57600": args.kib_57600, "4800": args.kib_4800, "unpaced": args.unpaced_kib}
        results["elapsed"] = time.monotonic() - started
        print(report.table(results))
        return 0
    except Failure as e:
        print(f"bench: FAILED: {e}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print("bench: interrupted", file=sys.stderr)
        return 130
    finally:
        procs.end_all()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
