#!/usr/bin/env python3
"""Start-up time, resident memory and the open of a 100 MB file, measured as a person sees them: on a private
X display (Xvfb) with a window manager (openbox) and a tray (trayer), driven by keyboard and mouse (xdotool).

The tray icon counts as shown when a window of the program appears in the window tree of the trayer panel:
Qt's tray icon window carries the program's name and is reparented into the panel when trayer embeds it.
Start-up is timed by bench/tray_watch, which watches that tree; the other waits poll xwininfo -tree. The memo counts as shown when the text area of the main window holds text pixels (xwd of
the window). A peer's file counts as open when the file name appears in its window title.

Prints one JSON object with every figure (medians over the runs) and their single readings.
"""

import argparse
import json
import os
import re
import secrets
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

SETTINGS = b"1\r\n\r\n\r\n0\r\n"  # notice already shown, default size, not on top
POLL = 0.005


class Timeout(RuntimeError):
    pass


def wait_for(probe, timeout, what, interval=POLL):
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Timeout(f"timed out waiting for {what}")
        time.sleep(interval)


class Desktop:
    """Xvfb and openbox with a notification area: trayer, or with never_docks the path of
    bench/tray_never_docks, a tray that owns the XEmbed selection and never shows an icon."""

    def __init__(self, never_docks=None):
        self.work = tempfile.mkdtemp(prefix="fennelpad-bench-")
        self.processes = []
        self.env = None
        self.panel = None
        self.never_docks = never_docks

    def __enter__(self):
        # trayer now and then shows no panel on a busy machine; a fresh display usually does.
        for attempt in range(3):
            try:
                self.start()
                return self
            except BaseException:
                self.close()
                if attempt == 2:
                    raise
                self.work = tempfile.mkdtemp(prefix="fennelpad-bench-")
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def start(self):
        # A login session's runtime folder (/run/user/UID) lives in memory; so does this one where the
        # machine has a tmpfs, or every program's lock and socket files would be written to disk.
        memory = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else self.work
        self.runtime = tempfile.mkdtemp(prefix="fennelpad-bench-runtime-", dir=memory)
        runtime = self.runtime
        home = os.path.join(self.work, "home")
        os.mkdir(home, 0o700)
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("XDG_", "QT_", "GTK_", "DBUS_", "LC_", "WAYLAND_"))
               and key not in ("DISPLAY", "XAUTHORITY", "SESSION_MANAGER", "LANG", "LANGUAGE")}
        env.update(LANG="C.UTF-8", LC_ALL="C.UTF-8", HOME=home, XDG_RUNTIME_DIR=runtime, TMPDIR=runtime,
                   NO_AT_BRIDGE="1", QT_QPA_PLATFORM="xcb",
                   # No session bus: Qt's tray icon takes the XEmbed path to trayer.
                   DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(runtime, "no-bus"))
        self.env = env
        cookie = secrets.token_hex(16)
        server_auth = os.path.join(self.work, "server.auth")
        self.tool("xauth", "-q", "-f", server_auth, "add", ":0", "MIT-MAGIC-COOKIE-1", cookie)
        read_end, write_end = os.pipe()
        self.spawn("Xvfb", ["Xvfb", "-displayfd", str(write_end), "-auth", server_auth, "-nolisten", "tcp",
                            "-screen", "0", "1280x1024x24", "-dpi", "96", "-nocursor", "-noreset"],
                   pass_fds=(write_end,))
        os.close(write_end)
        text = b""
        deadline = time.monotonic() + 30
        while not text.endswith(b"\n"):
            if time.monotonic() > deadline:
                raise Timeout("Xvfb did not report its display")
            ready, _, _ = select.select([read_end], [], [], 0.5)
            if ready:
                chunk = os.read(read_end, 64)
                if not chunk:
                    raise RuntimeError("Xvfb ended")
                text += chunk
        os.close(read_end)
        display = ":" + text.decode().strip()
        client_auth = os.path.join(self.work, "client.auth")
        self.tool("xauth", "-q", "-f", client_auth, "add", display, "MIT-MAGIC-COOKIE-1", cookie)
        env.update(DISPLAY=display, XAUTHORITY=client_auth)
        wait_for(lambda: self.tool("xdpyinfo", check=False).returncode == 0, 20, "the X server")
        self.spawn("openbox", ["openbox", "--sm-disable"])
        wait_for(lambda: b"window id" in self.tool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK",
                                                   check=False).stdout, 20, "openbox")
        if self.never_docks:
            tray = self.spawn("tray_never_docks", [self.never_docks])
            log = os.path.join(self.work, "tray_never_docks.log")
            wait_for(lambda: tray.poll() is None and os.path.exists(log) and b"ready" in open(log, "rb").read(),
                     20, "the tray that never docks")
            return
        self.spawn("trayer", ["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                              "--height", "24", "--transparent", "false", "--SetDockType", "true",
                              "--SetPartialStrut", "true", "--expand", "true"])
        try:
            self.panel = wait_for(self.find_panel, 30, "the trayer panel", interval=0.05)
        except Timeout:
            with open(os.path.join(self.work, "trayer.log"), errors="replace") as log:
                raise RuntimeError("trayer showed no panel: " + log.read()[-1500:]) from None

    def close(self):
        for process in reversed(self.processes):
            end(process)
        self.processes.clear()
        shutil.rmtree(self.work, ignore_errors=True)
        if getattr(self, "runtime", None):
            shutil.rmtree(self.runtime, ignore_errors=True)

    def spawn(self, name, argv, env=None, pass_fds=(), cwd=None):
        log = open(os.path.join(self.work, name + ".log"), "ab")
        try:
            process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                       env=env or self.env, pass_fds=pass_fds, cwd=cwd, start_new_session=True)
        finally:
            log.close()
        self.processes.append(process)
        return process

    def forget(self, process):
        end(process)
        if process in self.processes:
            self.processes.remove(process)

    def tool(self, *argv, check=True, timeout=20):
        result = subprocess.run(argv, env=self.env or os.environ, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=timeout)
        if check and result.returncode != 0:
            raise RuntimeError(f"{' '.join(argv)} failed: {result.stderr.decode(errors='replace')}")
        return result

    def search(self, *criteria):
        result = self.tool("xdotool", "search", *criteria, check=False)
        return [int(word) for word in result.stdout.split()]

    def find_panel(self):
        # An empty panel is 1 pixel wide and now and then stays unmapped until an icon docks; it owns the
        # tray all the same.
        for window in self.search("--class", "^trayer$"):
            if b'"panel"' in self.tool("xprop", "-id", str(window), "WM_NAME", check=False).stdout:
                return window
        return None

    def in_tray(self, name):
        tree = self.tool("xwininfo", "-tree", "-id", str(self.panel), check=False).stdout
        return f'"{name}"'.encode() in tree

    def tray_geometry(self):
        return self.geometry(self.panel)

    def absolute_geometry(self, window):
        """(x, y, width, height) of the window's client area on the screen, from xwininfo: xdotool
        misplaces reparented windows by the frame's offset."""
        out = self.tool("xwininfo", "-id", str(window)).stdout.decode()
        value = lambda label: int(re.search(label + r":\s+(-?\d+)", out).group(1))
        return value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height")

    def geometry(self, window):
        out = self.tool("xdotool", "getwindowgeometry", "--shell", str(window)).stdout.decode()
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def windows_of(self, pid, name=None):
        criteria = ["--onlyvisible", "--pid", str(pid)]
        if name:
            criteria += ["--name", name]
        return self.search(*criteria)

    def window_name(self, window):
        return self.tool("xdotool", "getwindowname", str(window), check=False).stdout.decode(errors="replace")

    def window_types(self, window):
        return self.tool("xprop", "-id", str(window), "_NET_WM_WINDOW_TYPE", check=False).stdout.decode()

    def key(self, *keys):
        self.tool("xdotool", "key", "--clearmodifiers", *keys)

    def type(self, text):
        self.tool("xdotool", "type", "--delay", "1", text)

    def click(self, x, y):
        self.tool("xdotool", "mousemove", str(x), str(y), "click", "1")

    def activate(self, window):
        self.tool("xdotool", "windowactivate", "--sync", str(window), check=False)

    def capture(self, window):
        """The window's pixels as (width, height, bytes per pixel, bytes per line, data) from xwd."""
        raw = self.tool("xwd", "-silent", "-id", str(window)).stdout
        header = struct.unpack(">25I", raw[:100])
        header_size, width, height = header[0], header[4], header[5]
        bits_per_pixel, bytes_per_line, colours = header[11], header[12], header[19]
        data = raw[header_size + colours * 12:]
        return width, height, bits_per_pixel // 8, bytes_per_line, data


def end(process, grace=5):
    if process.poll() is not None:
        return
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            return
        try:
            process.wait(timeout=grace)
            return
        except subprocess.TimeoutExpired:
            continue


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def cpu_ms(pid):
    """Processor time the process has used so far, all its threads, in milliseconds: its CPU-time clock
    (Linux numbers it (~pid << 3) | CPUCLOCK_SCHED), which counts nanoseconds where /proc/PID/stat counts
    ticks of 10 ms."""
    return time.clock_gettime_ns(((~pid) << 3) | 2) / 1e6


def wait_quiet(pid, quiet=1.0, threshold_ms=2.0, timeout=60):
    """Until the process has used less than threshold_ms of processor time in `quiet` seconds (a caret
    that blinks costs about half a millisecond a second)."""
    deadline = time.monotonic() + timeout
    last = cpu_ms(pid)
    while time.monotonic() < deadline:
        time.sleep(quiet)
        now = cpu_ms(pid)
        if now - last < threshold_ms:
            return
        last = now
    raise Timeout("the process did not go quiet")


IDLE_SECONDS = 10


def idle_cpu_ms(pid):
    """Processor time over IDLE_SECONDS once the process has gone quiet."""
    wait_quiet(pid)
    start = cpu_ms(pid)
    time.sleep(IDLE_SECONDS)
    return cpu_ms(pid) - start


def settled_rss(pid, quiet=1.0, timeout=60):
    """VmRSS once the process has used no processor time for `quiet` seconds."""
    def cpu():
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])

    deadline = time.monotonic() + timeout
    last = cpu()
    quiet_since = time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.1)
        now = cpu()
        if now != last:
            last = now
            quiet_since = time.monotonic()
        elif time.monotonic() - quiet_since >= quiet:
            break
    return rss_kib(pid)


def pixel_counts(image, left, top, width, height):
    """(dark, light, all) pixels of the region, every second column: text is dark on the memo's white."""
    img_width, img_height, step, line, data = image
    dark = light = total = 0
    for y in range(max(0, top), min(img_height, top + height)):
        row = data[y * line:(y + 1) * line]
        for x in range(max(0, left), min(img_width, left + width), 2):
            pixel = row[x * step:x * step + 3]
            if len(pixel) < 3:
                continue
            total += 1
            brightness = pixel[0] + pixel[1] + pixel[2]
            if brightness < 300:
                dark += 1
            elif brightness > 690:
                light += 1
    return dark, light, total


class Program:
    """A program copied into a folder of its own, with the settings file that starts it quietly."""

    def __init__(self, desktop, binary, name):
        self.desktop = desktop
        self.name = name
        self.folder = tempfile.mkdtemp(prefix=name + "-", dir=desktop.work)
        self.binary = os.path.join(self.folder, os.path.basename(binary))
        shutil.copy2(binary, self.binary)
        self.process = None

    def start(self, *args):
        with open(os.path.join(self.folder, "fennelpad.txt"), "wb") as settings:
            settings.write(SETTINGS)
        started = time.monotonic()
        self.process = self.desktop.spawn(self.name, [self.binary, *args], cwd=self.folder)
        return started

    def stop(self):
        self.desktop.forget(self.process)
        self.process = None

    def wait_tray(self, timeout=60):
        def shown():
            if self.process.poll() is not None:
                raise RuntimeError(f"{self.name} ended with status {self.process.returncode}")
            return self.desktop.in_tray(self.name)
        wait_for(shown, timeout, f"the tray icon of {self.name}")
        return time.monotonic()


def start_up(desktop, program, watch):
    """Seconds from the start to the icon in the tray, seen by watch (bench/tray_watch) within a
    millisecond, and the resident memory once settled."""
    watcher = subprocess.Popen([watch, str(desktop.panel), program.name], stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, env=desktop.env)
    try:
        if watcher.stdout.readline().strip() != b"ready":
            raise RuntimeError("tray_watch did not start")
        started = program.start()
        line = watcher.stdout.readline()
        if watcher.wait(timeout=70) != 0 or not line:
            raise RuntimeError(f"the tray icon of {program.name} did not show")
        shown = float(line)
    finally:
        if watcher.poll() is None:
            watcher.kill()
            watcher.wait()
    return shown - started, settled_rss(program.process.pid)


def focus_memo(desktop, window):
    """Clicks into the memo (its first lines, 8 pixels from the client's corner), where the caret blinks."""
    desktop.activate(window)
    x, y, _, _ = desktop.absolute_geometry(window)
    desktop.click(x + 60, y + 40)


def fennelpad_idle(desktop, program):
    """(processor time idle in the tray, idle with the window shown and the caret in the memo)."""
    program.start()
    program.wait_tray()
    pid = program.process.pid
    in_tray = idle_cpu_ms(pid)
    x, y, width, height = desktop.tray_geometry()
    desktop.click(x + width // 2, y + height // 2)
    window = main_window(desktop, pid, "fennelpad")
    time.sleep(0.5)
    desktop.tool("xdotool", "windowsize", str(window), "700", "420")
    time.sleep(0.3)
    focus_memo(desktop, window)
    shown = idle_cpu_ms(pid)
    program.stop()
    return in_tray, shown


def floor_idle(desktop, floor_tray, floor_text):
    """The same for a bare tray icon and for a shown QPlainTextEdit with its caret blinking."""
    program = Program(desktop, floor_tray, "floor_tray")
    program.start()
    program.wait_tray()
    in_tray = idle_cpu_ms(program.process.pid)
    program.stop()
    program = Program(desktop, floor_text, "floor_text")
    program.start("--show")
    window = main_window(desktop, program.process.pid, "floor_text ready")
    time.sleep(0.3)
    focus_memo(desktop, window)
    shown = idle_cpu_ms(program.process.pid)
    program.stop()
    return in_tray, shown


def idle_never_docked(desktop, binary, name):
    """Processor time idle after start-up when the tray takes the icon and never shows it. The program
    sees a notification area and goes to it, so no window of it may be shown."""
    program = Program(desktop, binary, name)
    program.start()
    time.sleep(1.0)
    pid = program.process.pid
    spent = idle_cpu_ms(pid)
    if program.process.poll() is not None:
        raise RuntimeError(f"{name} ended with status {program.process.returncode}")
    shown = desktop.windows_of(pid)
    program.stop()
    if shown:
        raise RuntimeError(f"{name} showed a window although the tray took its icon")
    return spent


def memory_bench(desktop, bench, memo_file):
    """The benchmark program's 10,000 quick saves with real message boxes, on this desktop: a box under
    X11 leaves what it drew in the toolkit's caches, offscreen it draws nothing of that kind."""
    out = os.path.join(desktop.work, "memory.json")
    env = dict(desktop.env, FENNELPAD_BENCH_FILE=memo_file)
    log = os.path.join(desktop.work, "memory.log")
    with open(log, "wb") as output:
        status = subprocess.run([bench, "--benchmark_filter=quick_saves_10000_memory",
                                 "--benchmark_out=" + out, "--benchmark_out_format=json"],
                                env=env, stdout=output, stderr=subprocess.STDOUT, timeout=1800).returncode
    if status != 0:
        with open(log, errors="replace") as f:
            raise RuntimeError("the memory benchmark failed: " + f.read()[-1500:])
    with open(out) as f:
        runs = json.load(f)["benchmarks"]
    found = {}
    for run in runs:
        name = run["run_name"].split("/iterations:")[0].split("/repeats:")[0]
        found[name] = {key: run[key] for key in ("rss_before_kib", "rss_growth_kib", "heap_growth_kib")
                       if key in run}
        found[name]["seconds"] = run["real_time"] * {"ms": 1e-3, "s": 1.0, "us": 1e-6, "ns": 1e-9}[run["time_unit"]]
    return found


def main_window(desktop, pid, name, timeout=30):
    def found():
        for window in desktop.windows_of(pid, "^" + re.escape(name) + "$"):
            # Qt's tray icon window carries the program's name too.
            if "DIALOG" not in desktop.window_types(window) and desktop.absolute_geometry(window)[2] > 64:
                return window
        return None
    return wait_for(found, timeout, f"the main window of {name}", interval=0.05)


def dialog_of(desktop, pid, exclude, timeout=30):
    def found():
        for window in desktop.windows_of(pid):
            if window not in exclude and "DIALOG" in desktop.window_types(window):
                return window
        return None
    return wait_for(found, timeout, "a dialog", interval=0.02)


def fennelpad_open(desktop, program, memo_file, text_units, saved_bytes):
    """Start-up, then the user's open and quick save; returns (seconds to show the file, RSS after)."""
    program.start()
    program.wait_tray()
    pid = program.process.pid
    x, y, width, height = desktop.tray_geometry()
    desktop.click(x + width // 2, y + height // 2)
    window = main_window(desktop, pid, "fennelpad")
    time.sleep(0.5)
    # Back from the tray the memo has no height until the window is laid out again; a resize by the user
    # does that, as a person would do to see the memo at all.
    desktop.tool("xdotool", "windowsize", str(window), "700", "420")
    time.sleep(0.5)
    desktop.activate(window)
    # The memo's first lines, 8 pixels from the client's corner.
    region = (8 + 4, 8 + 4, 600, 150)
    blank, _, _ = pixel_counts(desktop.capture(window), *region)
    desktop.key("alt+o")
    dialog = dialog_of(desktop, pid, {window})
    time.sleep(0.3)
    desktop.type(memo_file)
    time.sleep(0.2)
    entered = time.monotonic()
    desktop.key("Return")
    def text_shown():
        # xwd reads the screen, so the dialog over the memo would count as text until it has gone.
        if dialog in desktop.windows_of(pid):
            return False
        try:
            dark, light, total = pixel_counts(desktop.capture(window), *region)
        except RuntimeError:  # xwd fails when a window it looks at goes in the meantime (the dialog)
            return False
        # A part of the screen that the dialog uncovered is black until the program paints it again; text is
        # a few dark pixels on a mostly white memo.
        return light > total * 0.6 and dark > blank + 300

    wait_for(text_shown, 300, "the memo to show the file", interval=0.01)
    shown = time.monotonic()
    desktop.activate(window)
    desktop.key("alt+k")
    box = dialog_of(desktop, pid, {window, dialog}, timeout=120)
    desktop.activate(box)
    desktop.key("Return")
    wait_for(lambda: box not in desktop.windows_of(pid), 30, "the message box to close")
    saves = os.path.join(program.folder, "HozonData")
    files = os.listdir(saves)
    if len(files) != 1 or os.path.getsize(os.path.join(saves, files[0])) != saved_bytes:
        raise RuntimeError(f"the quick save wrote {files}")
    rss = settled_rss(pid)
    program.stop()
    shutil.rmtree(saves)
    return shown - entered, rss


def floor_text_memory(desktop, floor_text, memo_file):
    program = Program(desktop, floor_text, "floor_text")
    program.start()
    program.wait_tray()
    empty = settled_rss(program.process.pid)
    program.stop()
    saved = os.path.join(program.folder, "saved.txt")
    program.start(memo_file, saved)
    wait_for(lambda: desktop.windows_of(program.process.pid, "^floor_text ready$"), 300, "floor_text to load")
    full = settled_rss(program.process.pid)
    program.stop()
    os.remove(saved)
    return empty, full


class Peer:
    """A peer editor. With open_args the file is given at launch, since its open dialog stops at a question;
    the time to open is then the launch-to-title time less its plain launch-to-window time."""

    def __init__(self, name, argv, env_extra, open_args=None):
        self.name = name
        self.argv = argv
        self.env_extra = env_extra
        self.open_args = open_args


PEERS = [
    Peer("featherpad", ["featherpad"], {}),
    # Mousepad asks for the encoding of a file that is not UTF-8 unless it is named at launch.
    Peer("mousepad", ["mousepad", "--disable-server"], {"GSETTINGS_BACKEND": "memory"},
         open_args=["--encoding=SHIFT_JIS"]),
]


def peer_window(desktop, process, name, title_part=None, timeout=300):
    def window():
        if process.poll() is not None:
            raise RuntimeError(f"{name} ended with status {process.returncode}")
        for found in desktop.windows_of(process.pid):
            if "DIALOG" in desktop.window_types(found):
                continue
            if title_part is None or title_part in desktop.window_name(found):
                return found
        return None
    return wait_for(window, timeout, f"the window of {name}", interval=0.01)


def peer_run(desktop, peer, memo_file):
    """(RSS after start-up, seconds to open the file)."""
    env = dict(desktop.env, **peer.env_extra)
    started = time.monotonic()
    process = desktop.spawn(peer.name, peer.argv, env=env, cwd=desktop.work)
    main = peer_window(desktop, process, peer.name)
    launch = time.monotonic() - started
    rss = settled_rss(process.pid)
    base = os.path.basename(memo_file)
    if peer.open_args is not None:
        desktop.forget(process)
        started = time.monotonic()
        process = desktop.spawn(peer.name, peer.argv + peer.open_args + [memo_file], env=env, cwd=desktop.work)
        peer_window(desktop, process, peer.name, base)
        opened = time.monotonic() - started - launch
        desktop.forget(process)
        return rss, opened
    desktop.activate(main)
    desktop.key("ctrl+o")
    dialog_of(desktop, process.pid, {main})
    time.sleep(0.5)
    desktop.type(memo_file)
    time.sleep(0.3)
    entered = time.monotonic()
    desktop.key("Return")
    peer_window(desktop, process, peer.name, base)
    opened = time.monotonic() - entered
    desktop.forget(process)
    return rss, opened


def median(values):
    return statistics.median(values) if values else None


def main():
    # A SIGTERM (a timeout, Ctrl+C in the calling script) still ends the desktop and the programs.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--fennelpad", required=True)
    parser.add_argument("--floor-tray", required=True)
    parser.add_argument("--floor-text", required=True)
    parser.add_argument("--file", required=True, help="the 100 MB code page 932 memo file")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--peers", action="store_true")
    parser.add_argument("--tray-never-docks", help="bench/tray_never_docks, for the idle rows without a docked icon")
    parser.add_argument("--bench", help="fennelpad_bench, for the memory over 10,000 quick saves under X11")
    parser.add_argument("--tray-watch", required=True,
                        help="bench/tray_watch, which sees an icon dock within a millisecond")
    parser.add_argument("--startups", type=int, default=25, help="start-ups of each program")
    args = parser.parse_args()

    memo_file = os.path.abspath(args.file)
    memo_bytes = os.path.getsize(memo_file)
    with open(memo_file, "rb") as memo:
        text_units = len(memo.read().decode("cp932"))  # every character of the memo is in the BMP
    readings = {key: [] for key in ("startup_s", "floor_startup_s", "startup_rss_kib", "floor_startup_rss_kib",
                                    "open_s", "open_rss_kib", "floor_text_empty_rss_kib",
                                    "floor_text_full_rss_kib", "idle_tray_ms", "idle_shown_ms",
                                    "floor_idle_tray_ms", "floor_idle_shown_ms")}
    with Desktop() as desktop:
        fennelpad = Program(desktop, args.fennelpad, "fennelpad")
        floor_tray = Program(desktop, args.floor_tray, "floor_tray")
        watch = os.path.abspath(args.tray_watch)
        for _ in range(args.startups):
            for program, time_key, rss_key in ((fennelpad, "startup_s", "startup_rss_kib"),
                                               (floor_tray, "floor_startup_s", "floor_startup_rss_kib")):
                seconds, rss = start_up(desktop, program, watch)
                program.stop()
                readings[time_key].append(seconds)
                readings[rss_key].append(rss)
        for _ in range(max(1, (args.runs + 1) // 2)):
            seconds, rss = fennelpad_open(desktop, fennelpad, memo_file, text_units, memo_bytes + 2)
            readings["open_s"].append(seconds)
            readings["open_rss_kib"].append(rss)
            empty, full = floor_text_memory(desktop, args.floor_text, memo_file)
            readings["floor_text_empty_rss_kib"].append(empty)
            readings["floor_text_full_rss_kib"].append(full)
        for _ in range(max(1, (args.runs + 1) // 2)):
            in_tray, shown = fennelpad_idle(desktop, fennelpad)
            readings["idle_tray_ms"].append(in_tray)
            readings["idle_shown_ms"].append(shown)
            in_tray, shown = floor_idle(desktop, args.floor_tray, args.floor_text)
            readings["floor_idle_tray_ms"].append(in_tray)
            readings["floor_idle_shown_ms"].append(shown)
        memory = memory_bench(desktop, os.path.abspath(args.bench), memo_file) if args.bench else None
        if args.peers:
            for peer in PEERS:
                rss_key, open_key = peer.name + "_rss_kib", peer.name + "_open_s"
                readings[rss_key], readings[open_key] = [], []
                for _ in range(max(1, (args.runs + 1) // 2)):
                    rss, opened = peer_run(desktop, peer, memo_file)
                    readings[rss_key].append(rss)
                    readings[open_key].append(opened)
    if args.tray_never_docks:
        readings["idle_never_docked_ms"], readings["floor_idle_never_docked_ms"] = [], []
        with Desktop(never_docks=os.path.abspath(args.tray_never_docks)) as desktop:
            for _ in range(max(1, (args.runs + 1) // 2)):
                readings["idle_never_docked_ms"].append(idle_never_docked(desktop, args.fennelpad, "fennelpad"))
                readings["floor_idle_never_docked_ms"].append(
                    idle_never_docked(desktop, args.floor_tray, "floor_tray"))
    result = {key: median(values) for key, values in readings.items()}
    result["memory"] = memory
    result["memo_bytes"] = memo_bytes
    result["memo_units"] = text_units
    result["readings"] = readings
    json.dump(result, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
