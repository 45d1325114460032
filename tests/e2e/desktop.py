"""A private headless desktop for one scenario: Xvfb, the openbox window manager and a trayer panel.

Everything the desktop starts runs in its own process group with a parent-death signal, and close() ends
those groups in reverse order, so nothing outlives a scenario even when the harness itself is killed.
"""

import ctypes
import os
import pwd
import re
import secrets
import select
import shlex
import shutil
import signal
import subprocess
import tempfile
import time

from image import Image
from poll import wait_until

SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 1024
TOOL_TIMEOUT = 20

_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)
_MNT_DETACH = 2
_CLONE_NEWNS = 0x00020000
_MS_BIND = 0x1000
_MS_REC = 0x4000
_MS_PRIVATE = 0x40000


def _child_setup():
    # Runs in the child between fork and exec: die with the harness.
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)


class ToolError(RuntimeError):
    pass


class WindowInfo:
    def __init__(self, window, viewable, x, y, width, height, pid, types, name):
        self.window = window
        self.viewable = viewable
        self.x = x
        self.y = y
        self.width = width
        self.height = height
        self.pid = pid
        self.types = types
        self.name = name

    @property
    def geometry(self):
        return self.x, self.y, self.width, self.height

    @property
    def is_dialog(self):
        return "_NET_WM_WINDOW_TYPE_DIALOG" in self.types

    @property
    def is_normal(self):
        """An ordinary top-level window: not a dialog, and not one of the helper windows such as Qt's tray
        icon, which carries the application's name too but asks to bypass the window manager."""
        return self.types[:1] == ["_NET_WM_WINDOW_TYPE_NORMAL"] or not self.types

    def __repr__(self):
        return (f"<window {self.window} {self.name!r} pid={self.pid}"
                f" {self.width}x{self.height}+{self.x}+{self.y}"
                f" {'viewable' if self.viewable else 'not viewable'} {','.join(self.types) or 'no type'}>")


class Desktop:
    """Use as a context manager; the desktop is up inside the with block and gone after it."""

    def __init__(self, with_tray=True):
        self.with_tray = with_tray
        self.display = None
        self.workdir = None
        self.env = None
        self._processes = []  # (name, Popen), in start order
        self._bound = []  # the folders bound over machine-wide ones, in bind order

    # --- life cycle -------------------------------------------------------------------------------------

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def start(self):
        if self.workdir is not None:
            raise RuntimeError("a desktop starts once")
        self.workdir = tempfile.mkdtemp(prefix="fennelpad-e2e-")
        self._machine_of_its_own()
        runtime = os.path.join(self.workdir, "runtime")
        os.mkdir(runtime, 0o700)
        self.runtime_dir = runtime
        home = os.path.join(self.workdir, "home")
        os.mkdir(home, 0o700)
        self.env = self._clean_environment(runtime, home)
        self._start_x_server()
        self._start_window_manager()
        if self.with_tray:
            self._start_tray()

    def _machine_of_its_own(self):
        """fennelpad lets each user of a machine run one instance, locked in /run/user/UID/fennelpad and
        /tmp/fennelpad-UID. The harness moves into a mount namespace of its own in which those folders are
        this desktop's, so that the programs of scenarios running side by side never meet."""
        machine = os.path.join(self.workdir, "machine")
        os.mkdir(machine)

        def bind(folder, onto):
            if _libc.mount(folder.encode(), onto.encode(), None, _MS_BIND, None) != 0:
                raise OSError(ctypes.get_errno(), f"cannot bind {folder} onto {onto}")
            self._bound.append(onto)

        if _libc.unshare(_CLONE_NEWNS) != 0 or _libc.mount(None, b"/", None, _MS_REC | _MS_PRIVATE, None) != 0:
            raise OSError(ctypes.get_errno(), "cannot make a mount namespace")
        # A machine without /run/user gives no user a runtime folder there, so nothing is shared in it.
        if os.path.isdir("/run/user"):
            run_user = os.path.join(machine, "run-user")
            os.mkdir(run_user, 0o755)
            bind(run_user, "/run/user")
        for uid in (0, pwd.getpwnam("nobody").pw_uid):
            own, seen = os.path.join(machine, f"fennelpad-{uid}"), f"/tmp/fennelpad-{uid}"
            os.mkdir(own, 0o700)
            os.chown(own, uid, -1)
            try:  # what the program makes there itself
                os.mkdir(seen, 0o700)
                os.chown(seen, uid, -1)
            except FileExistsError:
                pass
            bind(own, seen)

    def close(self):
        for name, process in reversed(self._processes):
            self._end(process)
        self._processes.clear()
        # The folders bound into this namespace hold the work folder's own folders in place.
        for onto in reversed(self._bound):
            _libc.umount2(onto.encode(), _MNT_DETACH)
        self._bound.clear()
        if self.workdir and os.environ.get("FENNELPAD_E2E_KEEP") != "1":
            shutil.rmtree(self.workdir, ignore_errors=True)

    @staticmethod
    def _end(process, grace=5):
        if process.poll() is not None:
            return
        for sig, wait in ((signal.SIGTERM, grace), (signal.SIGKILL, grace)):
            try:
                os.killpg(process.pid, sig)
            except ProcessLookupError:
                pass
            try:
                process.wait(timeout=wait)
                return
            except subprocess.TimeoutExpired:
                continue

    def _clean_environment(self, runtime, home):
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("XDG_", "QT_", "GTK_", "GNOME_", "KDE_", "WAYLAND_", "DBUS_", "LC_"))
               and key not in ("DISPLAY", "XAUTHORITY", "DESKTOP_SESSION", "SESSION_MANAGER", "LANG",
                               "LANGUAGE")}
        # xdotool type drops everything after the first non-ASCII character unless the locale exists.
        env["LANG"] = "C.UTF-8"
        env["LC_ALL"] = "C.UTF-8"
        # Per-user state of any kind (locks, caches, toolkit settings) stays inside this desktop.
        env["HOME"] = home
        env["XDG_RUNTIME_DIR"] = runtime
        env["TMPDIR"] = runtime
        # No session bus: the tray icon must take the XEmbed path to trayer, not a desktop's D-Bus watcher.
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(runtime, "no-bus")
        env["QT_QPA_PLATFORM"] = "xcb"
        env["NO_AT_BRIDGE"] = "1"
        return env

    # --- processes --------------------------------------------------------------------------------------

    def spawn(self, name, argv, log_name=None, cwd=None, pass_fds=(), env=None):
        """Starts a process that the desktop ends on close; its output goes to a log file in the work dir."""
        log_path = os.path.join(self.workdir, (log_name or name) + ".log")
        log = open(log_path, "ab")
        try:
            process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                       env=env or self.env, cwd=cwd, pass_fds=pass_fds,
                                       start_new_session=True, preexec_fn=_child_setup)
        finally:
            log.close()
        process.log_path = log_path
        self._processes.append((name, process))
        return process

    def forget(self, process):
        """Ends a process now (if it still runs) and drops it from the list that close() ends."""
        self._end(process)
        self._processes = [(n, p) for n, p in self._processes if p is not process]

    def processes(self):
        return list(self._processes)

    def kill_x_server(self):
        """The display goes away at once, as when the X server crashes."""
        self._xvfb.kill()
        self._xvfb.wait()

    def _start_x_server(self):
        cookie = secrets.token_hex(16)
        server_auth = os.path.join(self.workdir, "server.auth")
        # The server loads every cookie of its file whatever display it names; the display is not known yet.
        self.run("xauth", "-q", "-f", server_auth, "add", ":0", "MIT-MAGIC-COOKIE-1", cookie, check_env=False)
        read_end, write_end = os.pipe()
        try:
            self._xvfb = self.spawn("Xvfb", [
                "Xvfb", "-displayfd", str(write_end), "-auth", server_auth, "-nolisten", "tcp",
                "-screen", "0", f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24", "-dpi", "96", "-nocursor",
                # Without -noreset the server resets when its last client leaves, and a client that
                # connects in that moment is refused.
                "-noreset",
            ], pass_fds=(write_end,))
            os.close(write_end)
            write_end = -1
            number = self._read_display_number(read_end, timeout=30)
        finally:
            os.close(read_end)
            if write_end >= 0:
                os.close(write_end)
        self.display = f":{number}"
        client_auth = os.path.join(self.workdir, "client.auth")
        self.run("xauth", "-q", "-f", client_auth, "add", self.display, "MIT-MAGIC-COOKIE-1", cookie,
                 check_env=False)
        self.env["DISPLAY"] = self.display
        self.env["XAUTHORITY"] = client_auth
        wait_until(lambda: self._succeeds("xdpyinfo"), 20, "the X server to accept clients")

    def _read_display_number(self, fd, timeout):
        text = b""
        deadline = time.monotonic() + timeout
        while not text.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            if self._xvfb.poll() is not None:
                raise RuntimeError(f"Xvfb exited with status {self._xvfb.returncode}:"
                                   f" {self._log_tail(self._xvfb)}")
            if remaining <= 0:
                raise RuntimeError("Xvfb did not report its display number")
            ready, _, _ = select.select([fd], [], [], min(remaining, 0.5))
            if ready:
                chunk = os.read(fd, 64)
                if not chunk:
                    raise RuntimeError(f"Xvfb closed its display pipe: {self._log_tail(self._xvfb)}")
                text += chunk
        return int(text.strip())

    def _start_window_manager(self):
        # openbox names itself on the root window before it handles requests; a window mapped in between
        # can stay unmapped for good. Its start-up command runs just before its event loop begins.
        ready = os.path.join(self.workdir, "openbox-ready")
        openbox = self.spawn("openbox",
                             ["openbox", "--sm-disable", "--startup", "touch " + shlex.quote(ready)])

        def managing():
            if openbox.poll() is not None:
                raise RuntimeError(f"openbox exited with status {openbox.returncode}:"
                                   f" {self._log_tail(openbox)}")
            return os.path.exists(ready)

        wait_until(managing, 20, "openbox to manage the screen")

    def _start_tray(self):
        self.spawn("trayer", ["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                              "--height", "24", "--transparent", "false", "--SetDockType", "true",
                              "--SetPartialStrut", "true", "--expand", "true", "--tint", "0xd0d0d0"])
        wait_until(self.tray_panel, 20, "the trayer panel")

    def tray_panel(self):
        """The trayer panel window, or None while there is none on screen."""
        for window in self.search("--class", "^trayer$"):
            info = self.window_info(window)
            if info and info.viewable and info.name == "panel":
                return info
        return None

    @staticmethod
    def _log_tail(process, lines=20):
        try:
            with open(process.log_path, "rb") as log:
                return b"\n".join(log.read().splitlines()[-lines:]).decode("utf-8", "replace")
        except OSError:
            return ""

    # --- tools ------------------------------------------------------------------------------------------

    def run(self, *argv, timeout=TOOL_TIMEOUT, check=True, check_env=True, input=None):
        if check_env and self.env is None:
            raise RuntimeError("the desktop is not started")
        result = subprocess.run(argv, env=self.env or os.environ, input=input, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=timeout, preexec_fn=_child_setup)
        if check and result.returncode != 0:
            raise ToolError(f"{' '.join(argv)} failed with status {result.returncode}: "
                            f"{result.stderr.decode('utf-8', 'replace').strip()}")
        return result

    def _output(self, *argv):
        result = self.run(*argv, check=False)
        return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else ""

    def _succeeds(self, *argv):
        return self.run(*argv, check=False).returncode == 0

    def xdotool(self, *args):
        return self.run("xdotool", *args).stdout.decode("utf-8", "replace")

    # --- windows ----------------------------------------------------------------------------------------

    def search(self, *criteria):
        """Window ids that xdotool search finds now (an empty list when there are none)."""
        result = self.run("xdotool", "search", *criteria, check=False)
        return [int(line) for line in result.stdout.split()]

    def window_info(self, window):
        """Geometry, map state, owner and type of a window, or None when it no longer exists."""
        geometry = self.run("xwininfo", "-id", str(window), check=False)
        if geometry.returncode != 0:
            return None
        text = geometry.stdout.decode("utf-8", "replace")

        def number(label):
            match = re.search(label + r":\s+(-?\d+)", text)
            return int(match.group(1)) if match else 0

        props = self.run("xprop", "-id", str(window), "_NET_WM_PID", "_NET_WM_WINDOW_TYPE", "WM_NAME",
                         "_NET_WM_NAME", check=False).stdout.decode("utf-8", "replace")
        pid_match = re.search(r"_NET_WM_PID\(CARDINAL\) = (\d+)", props)
        types = re.findall(r"_NET_WM_WINDOW_TYPE_[A-Z_]+", props)
        name_match = (re.search(r'_NET_WM_NAME\(UTF8_STRING\) = "(.*)"', props)
                      or re.search(r'WM_NAME\([A-Z_0-9]+\) = "(.*)"', props))
        return WindowInfo(window, "IsViewable" in text, number("Absolute upper-left X"),
                          number("Absolute upper-left Y"), number("Width"), number("Height"),
                          int(pid_match.group(1)) if pid_match else None, types,
                          name_match.group(1) if name_match else None)

    def windows_named(self, pattern, pid=None, viewable_only=True):
        found = []
        criteria = ["--onlyvisible"] if viewable_only else []
        for window in self.search(*criteria, "--name", pattern):
            info = self.window_info(window)
            if info is None or (viewable_only and not info.viewable):
                continue
            if pid is not None and info.pid != pid:
                continue
            found.append(info)
        return found

    def activate(self, info):
        self.xdotool("windowactivate", "--sync", str(info.window))
        wait_until(lambda: self._output("xdotool", "getactivewindow").strip() == str(info.window), 10,
                   f"window {info.window} to become active")

    # --- input ------------------------------------------------------------------------------------------

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", "--delay", "40", *keys)

    def type_text(self, text):
        self.xdotool("type", "--delay", "40", "--", text)

    def click(self, x, y, button=1):
        # One xdotool run keeps the move and the click in order; mousemove --sync can wait for many
        # seconds on Xvfb when nothing reports the pointer's arrival.
        self.xdotool("mousemove", str(x), str(y), "click", str(button))

    # --- screen -----------------------------------------------------------------------------------------

    def screenshot(self):
        data = self.run("import", "-silent", "-window", "root", "-depth", "8", "ppm:-", timeout=60).stdout
        return Image.from_ppm(data)

    def capture(self, info, tries=50):
        """The window's own pixels, cut out of a screenshot of the whole screen where the window is now.
        The window manager may still be placing a window that was just mapped, so its geometry is read
        before and after the screenshot, which is taken again until the two agree. `info` is brought up to
        date with where the window was, so that a click placed from the picture lands on it."""
        for _ in range(tries):
            before = self.window_info(info.window)
            if before is None:  # gone: where it was shows what is there now
                before = info
            shot = self.screenshot()
            after = self.window_info(info.window) or info
            if before.geometry == after.geometry:
                info.x, info.y, info.width, info.height = after.geometry
                return shot.crop(after.x, after.y, after.width, after.height)
        raise AssertionError(f"window {info.window} kept moving during {tries} screenshots")
