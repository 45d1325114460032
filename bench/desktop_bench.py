#!/usr/bin/env python3
"""fennelpad on a desktop, beside its floors and its peers (FeatherPad, Mousepad, gedit), measured as a person sees
it: on a private X display (Xvfb) with a window manager (openbox) and a tray (trayer), driven by keyboard and
mouse.

- Start-up ends when the program's icon sits in the trayer panel (bench/tray_watch watches the panel's tree).
- A window counts as shown at its first paint: bench/desktop/paint_watch hears every drawing on the screen from
  the X server (DAMAGE), and the first rectangle after the input that covers the window's client area is its
  first paint. The same tool sends the input (XTEST) and gives its moment, so no time is lost to the start of
  xdotool between the moment taken and the input.
- An open ends, for every program alike, once the file's text shows in the window (text pixels in the middle of
  the window, read with xwd) and the process has gone idle (its processor clock stops running at more than a
  quarter of a processor for a second); the figure is the later of the two moments.

The programs take turns: each round runs every program once, in the same order (A B C A B C ...), so that a drift
in the machine's load falls on all of them alike. Figures are medians over the rounds.

Prints one JSON object with every figure and their single readings.
"""

import argparse
import ctypes
import json
import os
import queue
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
import threading
import time

SETTINGS = b"1\r\n\r\n\r\n0\r\n"  # notice already shown, default size, not on top
POLL = 0.005
# Displays that the benchmark's X servers may take; the test suite's servers take the lowest free ones.
DEFAULT_DISPLAYS = os.environ.get("FENNELPAD_BENCH_DISPLAYS", "400-499")
IDLE_SECONDS = 10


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


def display_range(text):
    match = re.fullmatch(r"\s*(\d+)\s*(?:-\s*(\d+))?\s*", text)
    if not match:
        raise argparse.ArgumentTypeError(f"not a display range: {text!r} (FROM-TO, such as 400-499)")
    first = int(match.group(1))
    last = int(match.group(2) or first)
    if last < first:
        raise argparse.ArgumentTypeError(f"an empty display range: {text!r}")
    return range(first, last + 1)


def openbox_config(folder):
    """openbox's own configuration with its iconify animation off: the animation draws outlines between the tray
    and the window for a tenth of a second, the window manager's time, not the program's."""
    source = next((path for path in ("/etc/xdg/openbox/rc.xml", "/etc/xdg/openbox/rc.xml.dpkg-dist")
                   if os.path.exists(path)), None)
    if source is None:
        return None
    with open(source) as f:
        text = f.read()
    text = re.sub(r"<animateIconify>\s*yes\s*</animateIconify>", "<animateIconify>no</animateIconify>", text)
    path = os.path.join(folder, "openbox-rc.xml")
    with open(path, "w") as f:
        f.write(text)
    return path


class Painter:
    """bench/desktop/paint_watch on the desktop: the drawings the X server reports, and input sent through it."""

    def __init__(self, binary, env):
        self.process = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env,
                                        text=True, bufsize=1, start_new_session=True)
        if self.process.stdout.readline().strip() != "ready":
            raise RuntimeError("paint_watch did not start")
        self.paints = []
        self.lock = threading.Lock()
        self.answers = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            words = line.split()
            if words and words[0] == "paint":
                with self.lock:
                    self.paints.append((float(words[1]), *map(int, words[2:6])))
            elif words and words[0] == "sent":
                self.answers.put(float(words[1]))
            else:
                self.answers.put(None)

    def send(self, command):
        """Sends `click X Y` or `key NAME...`; returns the moment of the press."""
        with self.lock:
            # Only the drawings of the last minute are looked at; older ones are let go.
            horizon = time.monotonic() - 60
            if self.paints and self.paints[0][0] < horizon:
                self.paints = [paint for paint in self.paints if paint[0] >= horizon]
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        sent = self.answers.get(timeout=20)
        if sent is None:
            raise RuntimeError(f"paint_watch did not understand {command!r}")
        return sent

    def click(self, x, y):
        return self.send(f"click {int(x)} {int(y)}")

    def key(self, *names):
        return self.send("key " + " ".join(names))

    def first_paint(self, rect, after, cover=0.9, timeout=30):
        """The moment of the first drawing after `after` that covers `cover` of the rectangle (x, y, w, h)."""
        x, y, width, height = rect
        area = max(1, width * height)

        def found():
            with self.lock:
                for moment, px, py, pw, ph in self.paints:
                    if moment < after:
                        continue
                    w = min(x + width, px + pw) - max(x, px)
                    h = min(y + height, py + ph) - max(y, py)
                    if w > 0 and h > 0 and w * h >= cover * area:
                        return moment
            return None
        return wait_for(found, timeout, "a window's first paint", interval=0.002)

    def close(self):
        try:
            self.process.stdin.close()
            self.process.wait(timeout=5)
        except (OSError, subprocess.TimeoutExpired):
            self.process.kill()
            self.process.wait()


class Desktop:
    """Xvfb on a free display of `displays`, and openbox with a notification area: trayer, or with never_docks
    the path of bench/tray_never_docks, a tray that owns the XEmbed selection and never shows an icon."""

    def __init__(self, displays, never_docks=None, paint_watch=None):
        self.displays = displays
        self.work = tempfile.mkdtemp(prefix="fennelpad-bench-")
        self.processes = []
        self.env = None
        self.panel = None
        self.never_docks = never_docks
        self.paint_watch = paint_watch
        self.painter = None
        self.retried_keys = 0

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

    def start_server(self, server_auth):
        """Xvfb on the first display of the range that is free; returns its name."""
        for number in self.displays:
            if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
                continue
            read_end, write_end = os.pipe()
            server = self.spawn("Xvfb", ["Xvfb", f":{number}", "-displayfd", str(write_end), "-auth", server_auth,
                                         "-nolisten", "tcp", "-screen", "0", "1280x1024x24", "-dpi", "96",
                                         "-nocursor", "-noreset"], pass_fds=(write_end,))
            os.close(write_end)
            text = b""
            deadline = time.monotonic() + 30
            try:
                while not text.endswith(b"\n"):
                    if time.monotonic() > deadline:
                        raise Timeout("Xvfb did not report its display")
                    ready, _, _ = select.select([read_end], [], [], 0.5)
                    if ready:
                        chunk = os.read(read_end, 64)
                        if not chunk:
                            break  # taken meanwhile by another server: the next number
                        text += chunk
            finally:
                os.close(read_end)
            if text.endswith(b"\n"):
                return ":" + text.decode().strip()
            self.forget(server)
        raise RuntimeError(f"no free display in {self.displays.start}-{self.displays.stop - 1} "
                           "(set FENNELPAD_BENCH_DISPLAYS or --displays)")

    def start(self):
        # A login session's runtime folder (/run/user/UID) lives in memory; so does this one where the
        # machine has a tmpfs, or every program's lock and socket files would be written to disk.
        memory = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else self.work
        self.runtime = tempfile.mkdtemp(prefix="fennelpad-bench-runtime-", dir=memory)
        runtime = self.runtime
        home = os.path.join(self.work, "home")
        os.mkdir(home, 0o700)
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("XDG_", "QT_", "GTK_", "DBUS_", "LC_", "WAYLAND_", "GSETTINGS_"))
               and key not in ("DISPLAY", "XAUTHORITY", "SESSION_MANAGER", "LANG", "LANGUAGE")}
        env.update(LANG="C.UTF-8", LC_ALL="C.UTF-8", HOME=home, XDG_RUNTIME_DIR=runtime, TMPDIR=runtime,
                   NO_AT_BRIDGE="1", QT_QPA_PLATFORM="xcb",
                   # No session bus: Qt's tray icon takes the XEmbed path to trayer.
                   DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(runtime, "no-bus"))
        self.env = env
        cookie = secrets.token_hex(16)
        server_auth = os.path.join(self.work, "server.auth")
        # The server loads every cookie of its file whatever display it names.
        self.tool("xauth", "-q", "-f", server_auth, "add", ":0", "MIT-MAGIC-COOKIE-1", cookie)
        display = self.start_server(server_auth)
        client_auth = os.path.join(self.work, "client.auth")
        self.tool("xauth", "-q", "-f", client_auth, "add", display, "MIT-MAGIC-COOKIE-1", cookie)
        env.update(DISPLAY=display, XAUTHORITY=client_auth)
        wait_for(lambda: self.tool("xdpyinfo", check=False).returncode == 0, 20, "the X server")
        config = openbox_config(self.work)
        self.spawn("openbox", ["openbox", "--sm-disable"] + (["--config-file", config] if config else []))
        wait_for(lambda: b"window id" in self.tool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK",
                                                   check=False).stdout, 20, "openbox")
        if self.paint_watch:
            self.painter = Painter(self.paint_watch, env)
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
        if self.painter:
            self.painter.close()
            self.painter = None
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

    def type(self, text):
        self.tool("xdotool", "type", "--delay", "1", text)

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


def private_kib(pid):
    """(PSS, USS, private dirty) in KiB from /proc/PID/smaps_rollup: the proportional share of every page, the pages
    that only this process maps (private clean and dirty), and of those the ones it has written. The first two
    move with the other processes that map the same libraries at the time; the last does not."""
    values = {}
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        for line in rollup:
            words = line.split()
            if len(words) >= 2 and words[0].endswith(":"):
                values[words[0][:-1]] = int(words[1]) if words[1].isdigit() else 0
    dirty = values.get("Private_Dirty", 0)
    return values["Pss"], values.get("Private_Clean", 0) + dirty, dirty


def wake_ups(pid):
    """For each thread of the process, the times it went to sleep by itself so far (voluntary context switches):
    each wake-up of a waiting thread ends in one."""
    found = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as status:
                for line in status:
                    if line.startswith("voluntary_ctxt_switches:"):
                        found[task] = int(line.split()[1])
        except FileNotFoundError:
            continue  # a thread that ended meanwhile
    return found


def wake_ups_between(before, after):
    """Wake-ups between two readings of wake_ups: of the threads seen in both, and all of those that began in
    between (a thread that ended in between is not counted)."""
    return sum(count - before.get(task, 0) for task, count in after.items())


def descriptors(pid):
    """The process's open file descriptors and what each refers to."""
    folder = f"/proc/{pid}/fd"
    found = {}
    for name in os.listdir(folder):
        try:
            found[int(name)] = os.readlink(os.path.join(folder, name))
        except FileNotFoundError:
            continue
    return found


def cpu_ms(pid):
    """Processor time the process has used so far, all its threads, in milliseconds: its CPU-time clock
    (Linux numbers it (~pid << 3) | CPUCLOCK_SCHED), which counts nanoseconds where /proc/PID/stat counts
    ticks of 10 ms."""
    return time.clock_gettime_ns(((~pid) << 3) | 2) / 1e6


def wait_quiet(pid, quiet=1.0, threshold_ms=2.0, timeout=120):
    """Until the process has used less than threshold_ms of processor time in `quiet` seconds (a caret
    that blinks costs about half a millisecond a second)."""
    deadline = time.monotonic() + timeout
    last = cpu_ms(pid)
    while time.monotonic() < deadline:
        time.sleep(quiet)
        now = cpu_ms(pid)
        if now - last < threshold_ms * quiet:
            return
        last = now
    raise Timeout("the process did not go quiet")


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
    """(dark, light, all) pixels of the region, every second column: text is dark on an editor's white."""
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


def middle(width, height):
    """The middle of a window (client coordinates): inside the text area of every program measured, clear of
    menus, tool bars, line numbers and status bars."""
    return width * 15 // 100, height * 30 // 100, width * 70 // 100, height * 35 // 100


def text_shown(desktop, window, baseline_dark=0):
    """Whether the middle of the window shows text: a few dark pixels on a mostly light text area. A part of
    the screen just uncovered is black until the program paints it, so a mostly dark area is no text."""
    try:
        image = desktop.capture(window)
    except RuntimeError:  # xwd fails when a window it looks at goes in the meantime
        return False
    dark, light, total = pixel_counts(image, *middle(image[0], image[1]))
    return light > total * 0.5 and dark > baseline_dark + 300


def blank_dark(desktop, window):
    image = desktop.capture(window)
    return pixel_counts(image, *middle(image[0], image[1]))[0]


class NeverShown(RuntimeError):
    """The process went idle and stayed so, yet its window never showed the text."""

    def __init__(self, idle_seconds):
        super().__init__(f"idle after {idle_seconds:.1f} s without the text shown")
        self.idle_seconds = idle_seconds


def until_shown_and_idle(desktop, pid, window, started, shown, busy_share=0.25, idle_for=1.0, give_up=60,
                         timeout=900):
    """Seconds from `started` to the later of the moment `shown()` first holds and the moment the process went
    idle: its last sample of 20 ms in which it used more than `busy_share` of a processor, followed by
    `idle_for` seconds without one. A process idle for `give_up` seconds without the text shown raises
    NeverShown with the seconds to its idle."""
    deadline = time.monotonic() + timeout
    seen = None
    last_busy = started
    last_time, last_cpu = time.monotonic(), cpu_ms(pid)
    next_look = 0.0
    while time.monotonic() < deadline:
        time.sleep(0.02)
        now, cpu = time.monotonic(), cpu_ms(pid)
        if cpu - last_cpu > busy_share * (now - last_time) * 1000:
            last_busy = now
        last_time, last_cpu = now, cpu
        if seen is None and now >= next_look:
            look = time.monotonic()
            if shown():
                seen = look
            # A look at the screen costs the X server a copy of the window; a few a second are enough.
            next_look = time.monotonic() + 0.05
        if seen is not None and now - last_busy >= idle_for:
            return max(seen, last_busy) - started
        if seen is None and now - last_busy >= give_up:
            raise NeverShown(last_busy - started)
    raise Timeout(f"the window of pid {pid} did not show the text and go idle")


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

    @property
    def pid(self):
        return self.process.pid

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


def main_window(desktop, pid, name, timeout=30):
    def found():
        for window in desktop.windows_of(pid, "^" + re.escape(name) + "$"):
            try:
                # Qt's tray icon window carries the program's name too, and goes when the window comes back.
                if "DIALOG" not in desktop.window_types(window) and desktop.absolute_geometry(window)[2] > 64:
                    return window
            except RuntimeError:
                continue
        return None
    return wait_for(found, timeout, f"the main window of {name}", interval=0.02)


def dialog_of(desktop, pid, exclude, timeout=30):
    def found():
        for window in desktop.windows_of(pid):
            if window not in exclude and "DIALOG" in desktop.window_types(window):
                return window
        return None
    return wait_for(found, timeout, "a dialog", interval=0.02)


def gone(desktop, pid, window, timeout=30):
    wait_for(lambda: window not in desktop.windows_of(pid), timeout, "a window to close", interval=0.01)


def click_tray(desktop):
    x, y, width, height = desktop.tray_geometry()
    return desktop.painter.click(x + width // 2, y + height // 2)


def restore(desktop, program):
    """A click on the tray icon; returns (the window, milliseconds to its first paint)."""
    pid = program.pid
    clicked = click_tray(desktop)
    window = main_window(desktop, pid, "fennelpad")
    painted = desktop.painter.first_paint(desktop.absolute_geometry(window), clicked)
    return window, (painted - clicked) * 1e3


def to_tray(desktop, program, window):
    """The window minimised, which sends it to the tray, and the program quiet again."""
    desktop.tool("xdotool", "windowminimize", str(window))
    wait_for(lambda: desktop.in_tray(program.name) and window not in desktop.windows_of(program.pid), 20,
             "the window to go to the tray", interval=0.02)
    wait_quiet(program.pid)


def restores(desktop, fennelpad, later=3):
    """The first restore after start-up (its widgets are built then) and `later` ones after it."""
    fennelpad.start()
    fennelpad.wait_tray()
    wait_quiet(fennelpad.pid)
    window, first = restore(desktop, fennelpad)
    wait_quiet(fennelpad.pid)
    after = []
    for _ in range(later):
        to_tray(desktop, fennelpad, window)
        window, milliseconds = restore(desktop, fennelpad)
        after.append(milliseconds)
        wait_quiet(fennelpad.pid)
    fennelpad.stop()
    return first, after


# 簡単保存 in the window's design: left 488, top 328, 89 by 33 pixels of the client area.
QUICK_SAVE_BUTTON = (488, 328, 89, 33)


def quick_save_enabled(desktop, window):
    """Whether 簡単保存 is enabled: its caption is black then, grey while it is disabled."""
    left, top, width, height = QUICK_SAVE_BUTTON
    try:
        dark, _, _ = pixel_counts(desktop.capture(window), left + 4, top + 4, width - 8, height - 8)
    except RuntimeError:
        return False
    return dark > 20


def type_into_memo(desktop, program, window):
    """A letter typed into the memo, so that the quick save has something new to save; waits until 簡単保存 shows
    itself enabled, typing again if the letter went astray while the focus came back from the last box."""
    x, y, width, height = desktop.absolute_geometry(window)
    for _ in range(3):
        desktop.activate(window)
        desktop.painter.click(x + width // 2, y + height // 3)
        desktop.painter.key("a")
        try:
            wait_for(lambda: quick_save_enabled(desktop, window), 3, "簡単保存 enabled", interval=0.05)
            return x, y
        except Timeout:
            desktop.retried_keys += 1
    raise Timeout("the letter typed into the memo never enabled 簡単保存")


def quick_save_box(desktop, program, window, how):
    """Milliseconds from Alt+K (how == "key") or a click on 簡単保存 to the first paint of the box it shows."""
    x, y = type_into_memo(desktop, program, window)
    wait_quiet(program.pid, quiet=0.3)
    if how == "key":
        pressed = desktop.painter.key("Alt_L", "k")
    else:
        left, top, width, height = QUICK_SAVE_BUTTON
        pressed = desktop.painter.click(x + left + width // 2, y + top + height // 2)
    box = dialog_of(desktop, program.pid, {window})
    painted = desktop.painter.first_paint(desktop.absolute_geometry(box), pressed)
    wait_quiet(program.pid, quiet=0.3)
    desktop.activate(box)
    desktop.painter.key("Return")
    gone(desktop, program.pid, box)
    wait_quiet(program.pid, quiet=0.3)
    return (painted - pressed) * 1e3


def keys_against_click(desktop, fennelpad, pairs):
    """Alt+K and the click on 簡単保存 in turn, the first of each left out (the first box builds its icons)."""
    fennelpad.start()
    fennelpad.wait_tray()
    wait_quiet(fennelpad.pid)
    window, _ = restore(desktop, fennelpad)
    wait_quiet(fennelpad.pid)
    quick_save_box(desktop, fennelpad, window, "key")
    quick_save_box(desktop, fennelpad, window, "click")
    found = {"key": [], "click": []}
    for index in range(pairs):
        order = ("key", "click") if index % 2 == 0 else ("click", "key")
        for how in order:
            found[how].append(quick_save_box(desktop, fennelpad, window, how))
    fennelpad.stop()
    return found["key"], found["click"]


class Peer:
    """A peer editor: how to start it, and how it opens a file. With open_args the file is given at launch, since
    its open dialog stops at a question; the open is then the launch with the file less a plain launch, both to
    the same end (text or an empty window shown, and the process idle)."""

    def __init__(self, name, title, argv, env_extra, open_args=None, open_key=None):
        self.name = name
        self.title = title
        self.argv = argv
        self.env_extra = env_extra
        self.open_args = open_args
        self.open_key = open_key


PEERS = [
    # FeatherPad cannot be told the encoding of a file it opens; it reads this one as CP1252.
    Peer("featherpad", "FeatherPad", ["featherpad", "--standalone"], {}, open_key=("Control_L", "o")),
    # Mousepad asks for the encoding of a file that is not UTF-8 unless it is named at launch; it knows no
    # CP932, and the file holds nothing outside Shift_JIS.
    Peer("mousepad", "Mousepad", ["mousepad", "--disable-server"], {"GSETTINGS_BACKEND": "memory"},
         open_args=["--encoding=SHIFT_JIS"]),
    # gedit detects the encoding of a file opened through its dialog among the candidates of its settings, which
    # here are its defaults, without CP932; named at launch, the encoding is used as it is.
    Peer("gedit", "gedit", ["gedit", "--standalone"], {"GSETTINGS_BACKEND": "memory"},
         open_args=["--encoding=CP932"]),
]


def peer_env(desktop, peer):
    return dict(desktop.env, **peer.env_extra)


def peer_window(desktop, process, name, timeout=300):
    def window():
        if process.poll() is not None:
            raise RuntimeError(f"{name} ended with status {process.returncode}")
        for found in desktop.windows_of(process.pid):
            try:
                if "DIALOG" not in desktop.window_types(found) and desktop.absolute_geometry(found)[2] > 64:
                    return found
            except RuntimeError:
                continue
        return None
    return wait_for(window, timeout, f"the window of {name}", interval=0.01)


class Shown:
    """One program with its window shown and idle: fennelpad restored from the tray, the floor (a tray icon and
    a QPlainTextEdit, bench/floor_text --show), or a peer."""

    def __init__(self, desktop, kind, binary=None, peer=None):
        self.desktop = desktop
        self.kind = kind
        self.peer = peer
        self.program = Program(desktop, binary, kind) if binary else None
        self.process = None
        self.window = None

    @property
    def pid(self):
        return self.process.pid

    def start(self):
        desktop = self.desktop
        if self.kind == "fennelpad":
            self.program.start()
            self.program.wait_tray()
            self.process = self.program.process
            wait_quiet(self.pid)
            self.window, _ = restore(desktop, self.program)
        elif self.kind == "floor_text":
            self.program.start("--show")
            self.process = self.program.process
            self.window = main_window(desktop, self.pid, "floor_text ready")
        else:
            self.process = desktop.spawn(self.peer.name, self.peer.argv, env=peer_env(desktop, self.peer),
                                         cwd=desktop.work)
            self.window = peer_window(desktop, self.process, self.peer.name)
        wait_quiet(self.pid)

    def stop(self):
        if self.program:
            self.program.stop()
        else:
            self.desktop.forget(self.process)


def shown_idle(desktop, shown):
    """Memory, processor time and wake-ups of a shown window, clicked into the middle of its text area: over the
    10 s after the click (the caret blinking) and over 10 s from 11 s after it (the caret at rest where the
    program lets it rest; fennelpad's stops blinking 10 s after the last input), then RSS, PSS and USS."""
    shown.start()
    pid = shown.pid
    x, y, width, height = desktop.absolute_geometry(shown.window)
    desktop.activate(shown.window)
    clicked = desktop.painter.click(x + width // 2, y + height // 2)

    def at(offset):
        time.sleep(max(0.0, clicked + offset - time.monotonic()))
        return cpu_ms(pid), wake_ups(pid)

    blink_cpu, blink_wakes = at(0.5)
    blink_cpu_end, blink_wakes_end = at(0.5 + IDLE_SECONDS)
    rest_cpu, rest_wakes = at(11.0)
    rest_cpu_end, rest_wakes_end = at(11.0 + IDLE_SECONDS)
    rss = rss_kib(pid)
    pss, uss, dirty = private_kib(pid)
    shown.stop()
    return {"rss_kib": rss, "pss_kib": pss, "uss_kib": uss, "dirty_kib": dirty,
            "blink_ms": blink_cpu_end - blink_cpu, "rest_ms": rest_cpu_end - rest_cpu,
            "blink_wakeups_per_s": wake_ups_between(blink_wakes, blink_wakes_end) / IDLE_SECONDS,
            "rest_wakeups_per_s": wake_ups_between(rest_wakes, rest_wakes_end) / IDLE_SECONDS}


def tray_idle(desktop, binary, name):
    """Processor time over 10 s idle after start-up in the tray."""
    program = Program(desktop, binary, name)
    program.start()
    program.wait_tray()
    spent = idle_cpu_ms(program.pid)
    program.stop()
    return spent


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


def shown_dialog(desktop, pid, exclude, after, timeout=30):
    """The dialog that comes up after the moment `after`, once it has painted."""
    dialog = dialog_of(desktop, pid, exclude, timeout=timeout)
    desktop.painter.first_paint(desktop.absolute_geometry(dialog), after)
    return dialog


def open_through_dialog(desktop, pid, window, keys, path, question=False, settle=True):
    """The open as a person does it: the open key, the question answered when there is one, the path typed into
    the file dialog; returns (the dialog, the moment of Enter). With settle, each step waits for the program to
    go quiet, as for a timed open; without, for the dialog's first paint."""
    for attempt in range(1 if settle else 3):
        desktop.activate(window)
        pressed = desktop.painter.key(*keys)
        try:
            dialog = shown_dialog(desktop, pid, {window}, pressed, timeout=30 if settle else 5)
            break
        except Timeout:
            # Now and then a key sent as the window takes the focus back from the dialog before is lost; the
            # many opens try it again, and count it.
            if attempt == (0 if settle else 2):
                raise
            desktop.retried_keys += 1
    if question:
        # The memo holds text: the program asks first whether to discard it (Yes is the default button).
        if settle:
            wait_quiet(pid, quiet=0.1, threshold_ms=5)
        answered = desktop.painter.key("Return")
        gone(desktop, pid, dialog)
        dialog = shown_dialog(desktop, pid, {window}, answered)
    if settle:
        wait_quiet(pid, quiet=0.2, threshold_ms=5)
    desktop.type(path)
    if settle:
        wait_quiet(pid, quiet=0.2, threshold_ms=5)
    return dialog, desktop.painter.key("Return")


def fennelpad_open(desktop, binary, memo_file, memo_bytes):
    """The user's open of the 100 MB file and a quick save of it; returns (seconds from Enter to the text shown and
    the program idle, RSS after the save)."""
    program = Program(desktop, binary, "fennelpad")
    program.start()
    program.wait_tray()
    wait_quiet(program.pid)
    window, _ = restore(desktop, program)
    wait_quiet(program.pid)
    pid = program.pid
    baseline = blank_dark(desktop, window)
    dialog, entered = open_through_dialog(desktop, pid, window, ("Alt_L", "o"), memo_file)
    seconds = until_shown_and_idle(
        desktop, pid, window, entered,
        lambda: dialog not in desktop.windows_of(pid) and text_shown(desktop, window, baseline))
    desktop.activate(window)
    desktop.painter.key("Alt_L", "k")
    box = dialog_of(desktop, pid, {window, dialog}, timeout=120)
    wait_quiet(pid, quiet=0.3)
    desktop.activate(box)
    desktop.painter.key("Return")
    gone(desktop, pid, box)
    saves = os.path.join(program.folder, "HozonData")
    files = os.listdir(saves)
    # The memo's text as opened, with or without a line break added at its end.
    if len(files) != 1 or not memo_bytes <= os.path.getsize(os.path.join(saves, files[0])) <= memo_bytes + 2:
        raise RuntimeError(f"the quick save wrote {files}")
    rss = settled_rss(pid)
    program.stop()
    shutil.rmtree(saves)
    return seconds, rss


def floor_open(desktop, binary, memo_file):
    """The same open in bench/desktop/floor_open: Qt's file dialog, the file decoded into a bare QPlainTextEdit."""
    program = Program(desktop, binary, "floor_open")
    program.start()
    window = main_window(desktop, program.pid, "floor_open")
    wait_quiet(program.pid)
    pid = program.pid
    baseline = blank_dark(desktop, window)
    dialog, entered = open_through_dialog(desktop, pid, window, ("Control_L", "o"), memo_file)
    seconds = until_shown_and_idle(
        desktop, pid, window, entered,
        lambda: dialog not in desktop.windows_of(pid) and text_shown(desktop, window, baseline))
    program.stop()
    return seconds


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


def peer_launch(desktop, peer, args, with_text):
    """Seconds from the launch to the window shown (with the file's text when with_text) and the peer idle."""
    started = time.monotonic()
    process = desktop.spawn(peer.name, peer.argv + args, env=peer_env(desktop, peer), cwd=desktop.work)
    try:
        window = peer_window(desktop, process, peer.name)
        if with_text:
            shown = lambda: text_shown(desktop, window)
        else:
            painted = desktop.painter.first_paint(desktop.absolute_geometry(window), started, timeout=120)
            shown = lambda: painted
        seconds = until_shown_and_idle(desktop, process.pid, window, started, shown)
        if not with_text:
            seconds = max(seconds, painted - started)
    finally:
        desktop.forget(process)
    return seconds


def peer_open(desktop, peer, memo_file):
    """(seconds the peer takes to open the file, to its text shown and the peer idle; whether the text showed: when
    it did not, the seconds to the peer idle)."""
    if peer.open_args is not None:
        plain = peer_launch(desktop, peer, [], False)
        try:
            return peer_launch(desktop, peer, peer.open_args + [memo_file], True) - plain, True
        except NeverShown as never:
            return never.idle_seconds - plain, False
    process = desktop.spawn(peer.name, peer.argv, env=peer_env(desktop, peer), cwd=desktop.work)
    try:
        window = peer_window(desktop, process, peer.name)
        wait_quiet(process.pid)
        baseline = blank_dark(desktop, window)
        dialog, entered = open_through_dialog(desktop, process.pid, window, peer.open_key, memo_file)
        try:
            return until_shown_and_idle(
                desktop, process.pid, window, entered,
                lambda: dialog not in desktop.windows_of(process.pid) and text_shown(desktop, window, baseline)), True
        except NeverShown as never:
            return never.idle_seconds, False
    finally:
        desktop.forget(process)


def many_opens(displays, tools, kind, binary, small_file, checkpoints, warm_up):
    """Opens of a small file through the open dialog, one after another in one process, on a desktop of its own:
    RSS and the open descriptors after `warm_up` opens (0) and at each checkpoint after that."""
    with Desktop(displays, paint_watch=tools["paint_watch"]) as desktop:
        program = Program(desktop, binary, kind)
        program.start()
        if kind == "fennelpad":
            program.wait_tray()
            wait_quiet(program.pid)
            window, _ = restore(desktop, program)
            keys = ("Alt_L", "o")
        else:
            window = main_window(desktop, program.pid, "floor_open")
            keys = ("Control_L", "o")
        pid = program.pid
        wait_quiet(pid)
        result = {"rss_kib": [], "fds": [], "opens": [], "before_kib": settled_rss(pid),
                  "before_fds": len(descriptors(pid))}
        first_fds = None
        done = 0
        for target in [0] + list(checkpoints):
            while done < warm_up + target:
                # The memo holds the file after the first open, so fennelpad asks whether to discard it.
                try:
                    dialog, _ = open_through_dialog(desktop, pid, window, keys, small_file,
                                                    question=kind == "fennelpad" and done > 0, settle=False)
                except Timeout as error:
                    raise Timeout(f"{kind}, open {done + 1}: {error}") from None
                gone(desktop, pid, dialog)
                closed = time.monotonic()
                try:  # the window drawn again where the dialog was, with the file's text
                    desktop.painter.first_paint(desktop.absolute_geometry(window), closed, cover=0, timeout=2)
                except Timeout:
                    pass  # nothing of it was covered
                done += 1
            try:
                wait_for(lambda: text_shown(desktop, window), 10, "the small file's text", interval=0.1)
            except Timeout:
                raise RuntimeError(f"{kind} does not show the small file after {done} opens") from None
            result["opens"].append(target)
            result["rss_kib"].append(settled_rss(pid))
            # A thread that the dialog started may still be winding down, with its event descriptor; Qt lets an
            # idle pooled thread go after 30 s.
            time.sleep(31)
            fds = descriptors(pid)
            result["fds"].append(len(fds))
            if first_fds is None:
                first_fds = fds
        gained = {}
        for target in fds.values():
            gained[target] = gained.get(target, 0) + 1
        for target in first_fds.values():
            gained[target] = gained.get(target, 0) - 1
        result["fds_gained"] = {target: count for target, count in gained.items() if count}
        result["keys_sent_again"] = desktop.retried_keys
        program.stop()
    return result


def machine_of_its_own(folder):
    """fennelpad lets each user run one instance, locked in /run/user/UID/fennelpad and /tmp/fennelpad-UID. As
    root, this process moves into a mount namespace of its own in which those folders are empty ones of its own,
    so that the programs measured here never meet an instance of the tests or of a user running beside them.
    Returns whether it did."""
    if os.geteuid() != 0:
        return False
    libc = ctypes.CDLL(None, use_errno=True)
    new_namespace, recursive, private, bind = 0x00020000, 0x4000, 1 << 18, 0x1000
    if libc.unshare(new_namespace) != 0 or libc.mount(None, b"/", None, recursive | private, None) != 0:
        return False
    places = [f"/tmp/fennelpad-{os.geteuid()}"] + (["/run/user"] if os.path.isdir("/run/user") else [])
    for index, place in enumerate(places):
        own = os.path.join(folder, f"machine-{index}")
        os.mkdir(own, 0o700 if index == 0 else 0o755)
        os.makedirs(place, mode=0o700, exist_ok=True)  # what the program makes there itself
        if libc.mount(own.encode(), place.encode(), None, bind, None) != 0:
            raise OSError(ctypes.get_errno(), f"cannot bind {own} onto {place}")
    return True


def median(values):
    return statistics.median(values) if values else None


def main():
    # A SIGTERM (a timeout, Ctrl+C in the calling script) still ends the desktop and the programs.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--fennelpad", required=True)
    parser.add_argument("--floor-tray", required=True)
    parser.add_argument("--floor-text", required=True)
    parser.add_argument("--floor-open", required=True, help="bench/desktop/floor_open, the floor of an open")
    parser.add_argument("--paint-watch", required=True, help="bench/desktop/paint_watch")
    parser.add_argument("--file", required=True, help="the 100 MB code page 932 memo file")
    parser.add_argument("--small-file", help="a small code page 932 file for the many opens")
    parser.add_argument("--runs", type=int, default=3, help="rounds of each measurement")
    parser.add_argument("--peers", action="store_true")
    parser.add_argument("--tray-never-docks", help="bench/tray_never_docks, for the idle rows without a docked icon")
    parser.add_argument("--bench", help="fennelpad_bench, for the memory over 10,000 quick saves under X11")
    parser.add_argument("--tray-watch", required=True,
                        help="bench/tray_watch, which sees an icon dock within a millisecond")
    parser.add_argument("--startups", type=int, default=25, help="start-ups of each program")
    parser.add_argument("--restore-runs", type=int, default=7, help="start-ups with a first and three later restores")
    parser.add_argument("--key-pairs", type=int, default=15, help="Alt+K and clicks on 簡単保存, each")
    parser.add_argument("--opens", type=int, default=1000, help="opens of the small file (0: none)")
    parser.add_argument("--displays", type=display_range, default=display_range(DEFAULT_DISPLAYS),
                        help="the X displays the benchmark may take, FROM-TO (default: FENNELPAD_BENCH_DISPLAYS "
                             "or 400-499)")
    parser.add_argument("--only", help="comma-separated parts to run (startup, restore, keys, shown, tray, open, "
                                       "opens, never-docks, memory); all by default")
    args = parser.parse_args()
    parts = set(args.only.split(",")) if args.only else {"startup", "restore", "keys", "shown", "tray", "open",
                                                          "opens", "never-docks", "memory"}


    machine = tempfile.mkdtemp(prefix="fennelpad-bench-machine-")
    try:
        measure(args, parts, machine_of_its_own(machine))
    finally:
        shutil.rmtree(machine, ignore_errors=True)


def measure(args, parts, private):
    """Every part asked for, then the JSON object on standard output."""
    memo_file = os.path.abspath(args.file)
    memo_bytes = os.path.getsize(memo_file)
    with open(memo_file, "rb") as memo:
        text_units = len(memo.read().decode("cp932"))  # every character of the memo is in the BMP
    rounds = max(1, args.runs)
    peers = PEERS if args.peers else []
    readings = {}

    def add(key, value):
        readings.setdefault(key, []).append(value)

    tools = {"paint_watch": os.path.abspath(args.paint_watch)}
    many = {}
    with Desktop(args.displays, paint_watch=tools["paint_watch"]) as desktop:
        fennelpad = Program(desktop, args.fennelpad, "fennelpad")
        floor_tray = Program(desktop, args.floor_tray, "floor_tray")
        watch = os.path.abspath(args.tray_watch)
        if "startup" in parts:
            for _ in range(args.startups):
                for program, time_key, rss_key in ((fennelpad, "startup_s", "startup_rss_kib"),
                                                   (floor_tray, "floor_startup_s", "floor_startup_rss_kib")):
                    seconds, rss = start_up(desktop, program, watch)
                    program.stop()
                    add(time_key, seconds)
                    add(rss_key, rss)
        if "restore" in parts:
            for _ in range(args.restore_runs):
                first, later = restores(desktop, fennelpad)
                add("restore_first_ms", first)
                for milliseconds in later:
                    add("restore_later_ms", milliseconds)
        if "keys" in parts:
            keys, clicks = keys_against_click(desktop, fennelpad, args.key_pairs)
            readings["alt_k_ms"], readings["click_k_ms"] = keys, clicks
            readings["keys_typed_again"] = [desktop.retried_keys]
        if "tray" in parts:
            for _ in range(rounds):
                add("idle_tray_ms", tray_idle(desktop, args.fennelpad, "fennelpad"))
                add("floor_idle_tray_ms", tray_idle(desktop, args.floor_tray, "floor_tray"))
        if "shown" in parts:
            kinds = [("fennelpad", lambda: Shown(desktop, "fennelpad", args.fennelpad)),
                     ("floor_text", lambda: Shown(desktop, "floor_text", args.floor_text))]
            kinds += [(peer.name, lambda peer=peer: Shown(desktop, peer.name, peer=peer)) for peer in peers]
            for _ in range(rounds):
                for name, make in kinds:
                    for key, value in shown_idle(desktop, make()).items():
                        add(f"shown_{name}_{key}", value)
        if "open" in parts:
            for _ in range(rounds):
                seconds, rss = fennelpad_open(desktop, args.fennelpad, memo_file, memo_bytes)
                add("open_s", seconds)
                add("open_rss_kib", rss)
                empty, full = floor_text_memory(desktop, args.floor_text, memo_file)
                add("floor_text_empty_rss_kib", empty)
                add("floor_text_full_rss_kib", full)
                add("floor_open_s", floor_open(desktop, os.path.abspath(args.floor_open), memo_file))
                for peer in peers:
                    seconds, showed = peer_open(desktop, peer, memo_file)
                    add(peer.name + "_open_s", seconds)
                    add(peer.name + "_open_showed", showed)
        memory = memory_bench(desktop, os.path.abspath(args.bench), memo_file) if args.bench and "memory" in parts \
            else None
    if "opens" in parts and args.opens > 0 and args.small_file:
        # Memory and descriptors, not time: the program and its floor run side by side, each on a desktop of its own.
        checkpoints = sorted({max(1, args.opens // 4), max(1, args.opens // 2), args.opens})
        small = os.path.abspath(args.small_file)
        results = {}

        def run(kind, binary):
            try:
                results[kind] = many_opens(args.displays, tools, kind, binary, small, checkpoints, warm_up=10)
            except BaseException as error:  # reported below, after both have ended
                results[kind] = error
        threads = [threading.Thread(target=run, args=("fennelpad", os.path.abspath(args.fennelpad))),
                   threading.Thread(target=run, args=("floor_open", os.path.abspath(args.floor_open)))]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        for kind, result in results.items():
            if isinstance(result, BaseException):
                raise result
        many = results
    if args.tray_never_docks and "never-docks" in parts:
        with Desktop(args.displays, never_docks=os.path.abspath(args.tray_never_docks)) as desktop:
            for _ in range(rounds):
                add("idle_never_docked_ms", idle_never_docked(desktop, args.fennelpad, "fennelpad"))
                add("floor_idle_never_docked_ms", idle_never_docked(desktop, args.floor_tray, "floor_tray"))
    result = {key: median(values) for key, values in readings.items()}
    result["memory"] = memory
    result["many_opens"] = many
    result["memo_bytes"] = memo_bytes
    result["memo_units"] = text_units
    result["rounds"] = rounds
    result["peers"] = [{"name": peer.name, "title": peer.title, "at_launch": peer.open_args is not None,
                        "open_args": peer.open_args or []} for peer in peers]
    result["readings"] = readings
    result["own_lock_folders"] = private
    json.dump(result, sys.stdout, indent=1, ensure_ascii=False)
    print()


if __name__ == "__main__":
    main()
