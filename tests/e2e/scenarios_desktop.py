"""Scenarios of the desktops the program meets outside its own folder: an X desktop without any tray host,
the program installed read-only and run by an ordinary user (its files then in the XDG folders), and a
native Wayland desktop (weston) with and without a StatusNotifierItem tray.

Weston runs in two ways: headless, where nothing can be typed but its screenshooter shows the screen, and
nested as a full-screen client of the scenario's own Xvfb, where xdotool reaches it as keyboard and mouse
and ImageMagick's import sees what it shows. Weston's pointer follows the X pointer's moves, not its
place, so a click first pushes it into the top left corner (see WestonScreen.click).
"""

import os
import re
import shutil
import signal
import subprocess
import time

from image import Image
from ocr import read_line, reads_like
from poll import wait_until
from program import RETURNING_USER, MainWindowView
from scenarios import CARET_PIXELS, scenario
from scenarios_documents import (NOTICE_TITLE, QUICK_SAVED, SETTINGS_MISSING, HandlerStandIn,
                                 assert_opened_folder, assert_text_file, dismiss, enter_text, main_windows,
                                 read_bytes, settings_bytes, settled, wait_gone, window_titled, wm_state)
from scenarios_reliability import Started, Unprivileged, age, measure_cpu_share, written_since_aged
from scenarios_window import (exit_with_alt_e, minimise_by_request, restore_from_tray, tray_icons, wait_in_tray,
                              wm_states)

HIDDEN = "_NET_WM_STATE_HIDDEN"
# A desktop without a tray shows the window at once; the 181 s that a tray that never comes would take are
# far away from this.
SHOWN_WITHOUT_TRAY = 15
# A program that waits for nothing uses next to no processor time.
IDLE_CPU_SHARE = 0.05
IDLE_WINDOW = 3.0

WATCHER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "status_notifier_watcher.py")
# Debian's own interpreter, which has python3-dbus and python3-gi.
SYSTEM_PYTHON = "/usr/bin/python3"

# More pixels than a caret or a greyed caption change: a message box or another window.
MESSAGE_PIXELS = 3000

ON_TOP = "手前解除"
NOT_ON_TOP = "常に手前"


# --- an X desktop without a tray host --------------------------------------------------------------------

def stop_tray(desktop):
    for name, process in desktop.processes():
        if name == "trayer":
            desktop.forget(process)
    wait_until(lambda: desktop.tray_panel() is None, 10, "the trayer panel to go away")


def client_list(desktop):
    """The windows that the window manager lists for task bars (_NET_CLIENT_LIST)."""
    text = desktop.run("xprop", "-root", "_NET_CLIENT_LIST", check=False).stdout.decode()
    return {int(value, 16) for value in re.findall(r"0x[0-9a-f]+", text)}


def on_task_bar_iconic(run, program):
    """The main window, when it is minimised as a task bar shows it: iconic, hidden, still managed."""
    for window in main_windows(program):
        states = wm_states(run.desktop, window.window)
        if (wm_state(run, window) == "Iconic" and HIDDEN in states
                and window.window in client_list(run.desktop)):
            return window
    return None


def shown_normal(run, program):
    for window in main_windows(program):
        if window.viewable and wm_state(run, window) == "Normal" and HIDDEN not in wm_states(run.desktop,
                                                                                             window.window):
            return window
    return None


@scenario
def no_tray_host_window_on_task_bar(run):
    """No tray host at all: the window is on screen at once, without a warning, and minimising leaves it
    minimised on the task bar. A tray that starts later takes the window at the next minimise."""
    desktop = run.desktop
    stop_tray(desktop)
    folder = run.folder()
    began = time.monotonic()
    program = Started(desktop, folder)

    def shown():
        program._check_running()
        assert program.no_message_box(), "a message box came up on a desktop without a tray"
        return shown_normal(run, program)

    window = wait_until(shown, SHOWN_WITHOUT_TRAY, "the main window on screen, normal, without a tray",
                        interval=0.2)
    print(f"the main window was on screen {time.monotonic() - began:.1f} s after the start")
    share = measure_cpu_share(program, IDLE_WINDOW)
    print(f"CPU share with the window shown and no tray: {share:.1%}")
    assert share < IDLE_CPU_SHARE, f"the program takes {share:.0%} of a core while it waits for nothing"
    run.view(window).button(6)  # drawn, with its seven buttons

    minimise_by_request(run, window)
    wait_until(lambda: on_task_bar_iconic(run, program), 10, "the window to be minimised on the task bar")
    settled(run, window)
    assert on_task_bar_iconic(run, program), "the minimised window did not stay on the task bar"
    assert program.no_message_box(), "a message box came up at the minimise without a tray"
    assert not any(w.viewable for w in main_windows(program)), "the minimised window is still on screen"
    assert desktop.tray_panel() is None, "a tray panel appeared"
    print("minimised without a tray:", wm_states(desktop, main_windows(program)[0].window))

    # The tray comes; the window is brought back from the task bar and minimised again.
    desktop._start_tray()
    desktop.xdotool("windowactivate", str(main_windows(program)[0].window))
    window = wait_until(lambda: shown_normal(run, program), 10, "the window back from the task bar")
    minimise_by_request(run, window)
    wait_in_tray(program, "the minimise with a tray to hide the window behind its icon")
    assert len(tray_icons(program)) == 1, f"expected one tray icon: {tray_icons(program)}"
    restore_from_tray(program)
    exit_with_alt_e(run, program)


# --- installed read-only, run by an ordinary user ------------------------------------------------------

def build_folder_of(binary):
    """The build tree that holds the program, and the cmake that configured it."""
    build = os.path.dirname(os.path.dirname(os.path.realpath(binary)))
    cache = os.path.join(build, "CMakeCache.txt")
    assert os.path.exists(cache), f"{binary} is not in a CMake build tree: no {cache}"
    with open(cache, encoding="utf-8", errors="replace") as source:
        match = re.search(r"^CMAKE_COMMAND:INTERNAL=(.+)$", source.read(), re.MULTILINE)
    return build, match.group(1) if match else shutil.which("cmake")


def install(run, root):
    build, cmake = build_folder_of(run.binary)
    result = subprocess.run([cmake, "--install", build, "--prefix", "/usr"], env=dict(os.environ, DESTDIR=root),
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120, check=False)
    assert result.returncode == 0, f"cmake --install failed: {result.stdout.decode('utf-8', 'replace')}"
    program = os.path.join(root, "usr/bin/fennelpad")
    assert os.access(program, os.X_OK), f"no installed program at {program}"
    return program


class InstalledProgram:
    """The installed program, as a ProgramFolder looks to the harness; its own folder is root's."""

    def __init__(self, program):
        self.program = program
        self.path = os.path.dirname(program)

    def entries(self):
        return sorted(os.listdir(self.path))


def installed_run(xdg_variables):
    def run_case(run):
        desktop = run.desktop
        handler = HandlerStandIn(run)  # on PATH before the user's environment is taken from the desktop's
        open(handler.record, "a").close()
        os.chmod(handler.record, 0o666)  # the handler runs as the user
        user = Unprivileged(desktop)
        program_path = install(run, os.path.join(desktop.workdir, "root"))
        installed = InstalledProgram(program_path)
        assert not user.may_write(installed.path), "the user may write the installed program's folder"
        entries = installed.entries()

        home = user.env["HOME"]
        env = dict(user.env)
        if xdg_variables:
            mine = user.own_folder(os.path.join(user.base, "mine"))
            config, data = os.path.join(mine, "config"), os.path.join(mine, "data")
            env.update(XDG_CONFIG_HOME=config, XDG_DATA_HOME=data)
            # A returning user of this install: the settings are already in the config folder.
            user.own_folder(config)
            settings_folder = user.own_folder(os.path.join(config, "fennelpad"))
            settings_file = os.path.join(settings_folder, "fennelpad.txt")
            with open(settings_file, "wb") as out:
                out.write(RETURNING_USER)
            os.chown(settings_file, user.uid, user.gid)
            age(settings_file)
        else:
            config, data = os.path.join(home, ".config"), os.path.join(home, ".local/share")
            settings_file = os.path.join(config, "fennelpad", "fennelpad.txt")
        hozon = os.path.join(data, "fennelpad", "HozonData")

        program = Started(desktop, installed, prefix=user.prefix, env=env, cwd=user.cwd)
        if not xdg_variables:
            # A first start: among the user's folders a missing settings file says nothing; the notice comes.
            notice = window_titled(run, program, NOTICE_TITLE)
            assert program.no_message_box(), "a first start of the installed program warned of its settings file"
            desktop.activate(notice)
            desktop.key("alt+b")
            wait_gone(run, notice, "閉じる(&B) to close the notice")
        window = program.main_window()
        text = enter_text(run, window, "installed memo ", "インストール版のメモ")
        desktop.key("alt+k")
        box = program.message_box()
        program.assert_message(box, QUICK_SAVED)
        dismiss(program, box)
        saved = sorted(os.listdir(hozon)) if os.path.isdir(hozon) else []
        assert len(saved) == 1, f"one quick save expected in {hozon}: {saved}"
        assert_text_file(os.path.join(hozon, saved[0]), text)

        desktop.activate(window)
        desktop.key("alt+f")
        calls = handler.wait_calls(1)
        assert program.no_message_box(), "a question came up although HozonData exists"
        assert_opened_folder(calls[0], hozon)

        desktop.activate(window)
        desktop.key("alt+e")
        status = program.wait_exit()
        assert status == 0, f"the program ended with status {status}"
        assert os.path.exists(settings_file), f"no settings file at {settings_file}"
        expected = RETURNING_USER if xdg_variables else settings_bytes(1, on_top=0)
        assert read_bytes(settings_file) == expected, \
            f"{settings_file} holds {read_bytes(settings_file)!r}, not {expected!r}"
        if xdg_variables:
            assert written_since_aged(settings_file), "the settings file was not written at the end"
            left = sorted(os.listdir(home))
            assert left == [], f"with the XDG variables set the home folder got {left}"
        assert installed.entries() == entries, f"the install folder changed: {installed.entries()}"
        print(f"settings in {settings_file}, memo in {hozon}/{saved[0]}, handler got {calls[0]}")

    run_case.__name__ = "installed_read_only_" + ("xdg_variables" if xdg_variables else "home_defaults")
    run_case.__doc__ = ("The program installed with cmake --install, run by an ordinary user"
                        + (" with XDG_CONFIG_HOME and XDG_DATA_HOME set" if xdg_variables else
                           " on a first start with only HOME") +
                        ": the memo and the settings go into the user's folders, the data folder button"
                        " opens that HozonData, and nothing is written beside the program.")
    return run_case


for _xdg in (False, True):
    scenario(installed_run(_xdg))


# --- native Wayland: weston ------------------------------------------------------------------------------

WESTON_BACKGROUND = (0x20, 0x40, 0x60)
# No panel, no on-screen keyboard popping up over a focused text box, no screen blanking, and no window
# animations: while a closing message box fades out, weston gives the keyboard to no window, and keys typed
# then are lost.
WESTON_INI = f"""[core]
idle-time=0
[shell]
panel-position=none
animation=none
close-animation=none
background-color=0xff{WESTON_BACKGROUND[0]:02x}{WESTON_BACKGROUND[1]:02x}{WESTON_BACKGROUND[2]:02x}
[input-method]
path=
[keyboard]
keymap_layout=us
"""


class Weston:
    """A weston compositor for one scenario. `nested` runs it full-screen on the scenario's Xvfb, where
    xdotool types into it; otherwise it is headless, 1024x768, with its screenshooter allowed."""

    def __init__(self, desktop, nested):
        self.desktop = desktop
        self.nested = nested
        self.socket = "wayland-fennelpad"
        config = os.path.join(desktop.workdir, "weston.ini")
        with open(config, "w", encoding="utf-8") as out:
            out.write(WESTON_INI)
        self.shots = os.path.join(desktop.workdir, "weston-shots")
        os.makedirs(self.shots, exist_ok=True)
        argv = ["weston", f"--socket={self.socket}", f"--config={config}", "--use-pixman",
                f"--log={os.path.join(desktop.workdir, 'weston-own.log')}"]
        if nested:
            argv += ["--backend=x11-backend.so", "--fullscreen", "--width=1280", "--height=1024"]
        else:
            argv += ["--backend=headless-backend.so", "--width=1024", "--height=768", "--debug"]
        env = dict(desktop.env)
        if not nested:
            env.pop("DISPLAY", None)
        self.process = desktop.spawn("weston", argv, env=env)
        wait_until(self._ready, 20, "weston to accept clients")
        wait_until(self.nothing_shown, 20, "weston to draw its empty screen")

    def client_env(self, bus=None):
        """The environment of a Wayland client of this compositor: no X display at all."""
        env = {key: value for key, value in self.desktop.env.items() if key not in ("DISPLAY", "XAUTHORITY")}
        env.update(WAYLAND_DISPLAY=self.socket, QT_QPA_PLATFORM="wayland")
        if bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = bus
        return env

    def _ready(self):
        if self.process.poll() is not None:
            raise AssertionError(f"weston exited with status {self.process.returncode}: {self.log()}")
        return subprocess.run(["weston-info"], env=self.client_env(), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=20).returncode == 0

    def log(self):
        with open(os.path.join(self.desktop.workdir, "weston-own.log"), "rb") as source:
            return source.read().decode("utf-8", "replace")[-2000:]

    def screenshot(self):
        if self.nested:
            return self.desktop.screenshot()
        before = set(os.listdir(self.shots))
        subprocess.run(["weston-screenshooter"], env=self.client_env(), cwd=self.shots, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, timeout=20, check=True)
        new = sorted(set(os.listdir(self.shots)) - before)
        assert new, "weston-screenshooter wrote no picture"
        path = os.path.join(self.shots, new[-1])
        data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], stdout=subprocess.PIPE, timeout=30,
                              check=True).stdout
        os.remove(path)
        return Image.from_ppm(data)

    # The part of the screen that is not background: the windows shown, as (x, y, width, height). Rows
    # where less than a pointer's width differs hold only the pointer.
    POINTER_WIDTH = 40

    def windows_box(self, image):
        background = bytes(WESTON_BACKGROUND) * image.width
        stride = image.width * 3
        spans = []
        for y in range(image.height):
            row = image.rgb[y * stride:(y + 1) * stride]
            if row == background:
                continue
            left = _same_prefix(row, background) // 3
            right = image.width - 1 - _same_suffix(row, background) // 3
            if right - left >= self.POINTER_WIDTH:
                spans.append((y, left, right))
        if not spans:
            return None
        left = min(span[1] for span in spans)
        right = max(span[2] for span in spans)
        return left, spans[0][0], right - left + 1, spans[-1][0] - spans[0][0] + 1

    def main_window(self, timeout=30):
        """(box, view) of the main window once it is drawn with its seven buttons."""

        def probe():
            image = self.screenshot()
            box = self.windows_box(image)
            if box is None:
                return None
            try:
                view = MainWindowView(image.crop(*box))
                view.button(6)
            except AssertionError:
                return None
            return box, view

        return wait_until(probe, timeout, "the main window on the Wayland screen", interval=0.3)

    def nothing_shown(self):
        return self.windows_box(self.screenshot()) is None

    def click(self, x, y):
        """A left click at a place of the screen. Weston moves its pointer by the X pointer's steps, so
        the X pointer first crosses the whole screen towards the top left corner, where weston's pointer
        then is whatever it was before; the last step takes both to (x, y)."""
        run = self.desktop.xdotool
        run("mousemove", "1279", "1023")
        run("mousemove", "0", "0")
        run("mousemove", str(x), str(y))
        run("click", "1")
        # Out of the way of the pictures: the pointer's corner of the screen.
        run("mousemove", "1279", "1023")


def _same_prefix(a, b):
    """How many leading bytes a and b share (both of one length)."""
    low, high = 0, len(a)
    while low < high:
        middle = (low + high + 1) // 2
        if a[:middle] == b[:middle]:
            low = middle
        else:
            high = middle - 1
    return low


def _same_suffix(a, b):
    low, high = 0, len(a)
    while low < high:
        middle = (low + high + 1) // 2
        if a[len(a) - middle:] == b[len(b) - middle:]:
            low = middle
        else:
            high = middle - 1
    return low


def caption_of_first_button(view):
    image = view.button_image(0)
    return [read_line(image, scale=scale) for scale in (2, 3)]


def wait_first_caption(weston, expected, other):
    def probe():
        _box, view = weston.main_window()
        readings = caption_of_first_button(view)
        if any(reads_like(expected, r) for r in readings) and not any(reads_like(other, r) for r in readings):
            return readings
        return None

    return wait_until(probe, 15, f"the left button to read {expected}", interval=0.3)


def quick_save_files(folder):
    path = os.path.join(folder.path, "HozonData")
    return sorted(os.listdir(path)) if os.path.isdir(path) else []


@scenario
def wayland_headless_starts_idle_and_ends_on_sigterm(run):
    """Under a headless weston with no tray host: the window is shown at once, the program sits idle, and
    SIGTERM ends it with status 0 and its settings written."""
    weston = Weston(run.desktop, nested=False)
    folder = run.folder()
    age(folder.settings_file)
    program = Started(run.desktop, folder, env=weston.client_env())
    began = time.monotonic()
    box, view = weston.main_window(timeout=SHOWN_WITHOUT_TRAY)
    print(f"the main window was on the Wayland screen {time.monotonic() - began:.1f} s after the start at {box}")
    readings = caption_of_first_button(view)
    assert any(reads_like(NOT_ON_TOP, r) for r in readings), f"the left button reads {readings}"
    share = measure_cpu_share(program, IDLE_WINDOW)
    print(f"CPU share under Wayland with the window shown: {share:.1%}")
    assert share < IDLE_CPU_SHARE, f"the program takes {share:.0%} of a core while it waits for nothing"

    os.kill(program.pid, signal.SIGTERM)
    status = program.wait_exit(timeout=10)
    assert status == 0, f"SIGTERM ended the program with status {status}; its output:\n{program.log()}"
    assert written_since_aged(folder.settings_file), "SIGTERM did not write the settings file"
    assert read_bytes(folder.settings_file) == RETURNING_USER, \
        f"the settings file holds {read_bytes(folder.settings_file)!r}"
    assert quick_save_files(folder) == [], "an empty memo was quick-saved"


def text_box_point(box, view):
    """A point inside the text box: between the title bar and the row of buttons."""
    x, y, _width, _height = box
    return x + view.image.width // 2, y + (view.row_top * 3) // 5


def click_into_memo(weston, box, view):
    """A click into the memo, then a wait until the screen shows that the window has the keyboard: the
    caret blinks in the memo (or the title bar turns active). Keys sent before that are lost under load."""
    before = weston.screenshot()
    weston.click(*text_box_point(box, view))
    wait_until(lambda: weston.screenshot().differing_pixels(before) >= 8, 10,
               "the caret in the memo after the click", interval=0.1)


@scenario
def wayland_keyboard_quick_save_and_stay_on_top(run):
    """Under weston with no tray host, driven by keyboard and mouse: a typed memo is quick-saved with
    Alt+K, and Alt+T asks for always on top, which the program shows and stores. Whether weston keeps the
    window above others is printed: Wayland has no way for a program to ask for it."""
    desktop = run.desktop
    stop_tray(desktop)
    weston = Weston(desktop, nested=True)
    folder = run.folder()
    program = Started(desktop, folder, env=weston.client_env())
    box, view = weston.main_window(timeout=SHOWN_WITHOUT_TRAY)

    text = "typed under Wayland"
    drawn = weston.screenshot()
    click_into_memo(weston, box, view)
    desktop.type_text(text)
    typed = wait_until(lambda: (lambda shot: shot if shot.differing_pixels(drawn) > 4 * CARET_PIXELS else None)(
        weston.screenshot()), 10, "the typed text to appear")
    desktop.key("alt+k")
    files = wait_until(lambda: quick_save_files(folder), 10, "Alt+K to quick-save the memo")
    assert len(files) == 1, f"one quick save expected: {files}"
    assert_text_file(os.path.join(folder.path, "HozonData", files[0]), text)
    # The quick save's message may open over the main window or beside it; it is told by the pixels of
    # the screen that it changes.
    wait_until(lambda: weston.screenshot().differing_pixels(typed) > MESSAGE_PIXELS, 10,
               "the quick save's message")
    desktop.key("Return")
    wait_until(lambda: weston.screenshot().differing_pixels(typed) < MESSAGE_PIXELS // 2, 10,
               "Return to close the quick save's message")

    desktop.key("alt+t")
    print("after Alt+T the left button reads", wait_first_caption(weston, ON_TOP, NOT_ON_TOP))
    assert program.running(), f"Alt+T under Wayland ended the program:\n{program.log()}"
    box, view = weston.main_window()
    before = weston.screenshot().crop(*box)

    # Another program's window opens: a compositor that keeps windows on top would leave the main window
    # in front of it.
    other = desktop.spawn("weston-terminal", ["weston-terminal"], env=weston.client_env())
    try:
        wait_until(lambda: weston.windows_box(weston.screenshot()) != box, 10, "another Wayland window to open")
        changed = weston.screenshot().crop(*box).differing_pixels(before)
        covered = changed > MESSAGE_PIXELS
        print(f"another window opened after Alt+T: {changed} px of the main window changed;"
              f" the main window {'was covered' if covered else 'stayed in front'}")
    finally:
        desktop.forget(other)
    wait_until(lambda: weston.windows_box(weston.screenshot()) == box, 10, "the other window to close")

    click_into_memo(weston, box, view)
    desktop.key("alt+e")
    status = program.wait_exit()
    assert status == 0, f"Alt+E ended the program with status {status}"
    lines = read_bytes(folder.settings_file).split(b"\r\n")
    assert lines[3] == b"1", f"line 4 should keep always on top: {read_bytes(folder.settings_file)!r}"


class PrivateBus:
    """A session bus of the scenario's own, optionally with a StatusNotifierWatcher on it."""

    def __init__(self, desktop, watcher):
        socket = os.path.join(desktop.runtime_dir, "session-bus")
        self.address = f"unix:path={socket}"
        self.desktop = desktop
        desktop.spawn("dbus-daemon", ["dbus-daemon", "--session", "--nofork", f"--address={self.address}"])
        wait_until(lambda: self.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus.GetId") is not None, 20, "the session bus")
        self.watcher = None
        if watcher:
            env = dict(desktop.env, DBUS_SESSION_BUS_ADDRESS=self.address)
            self.watcher = desktop.spawn("watcher", [SYSTEM_PYTHON, WATCHER], env=env)
            wait_until(lambda: "ready" in self.watcher_lines(), 20, "the StatusNotifierWatcher")

    def call(self, destination, path, method, *arguments):
        result = subprocess.run(["gdbus", "call", "--session", "--dest", destination, "--object-path", path,
                                 "--method", method, *arguments],
                                env=dict(self.desktop.env, DBUS_SESSION_BUS_ADDRESS=self.address),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=20)
        return result.stdout.decode() if result.returncode == 0 else None

    def watcher_lines(self):
        with open(self.watcher.log_path, encoding="utf-8", errors="replace") as source:
            return source.read().splitlines()

    def registered_items(self):
        return [line.split()[1:] for line in self.watcher_lines() if line.startswith("registered ")]

    def unregistered_items(self):
        return [line.split()[1:] for line in self.watcher_lines() if line.startswith("unregistered ")]


@scenario
def wayland_status_notifier_tray(run):
    """Under weston with a StatusNotifierWatcher on the session bus: the program starts in that tray (its
    item registers and no window is shown), the item's activation brings the window back, and the item
    goes at the end."""
    desktop = run.desktop
    stop_tray(desktop)
    weston = Weston(desktop, nested=True)
    bus = PrivateBus(desktop, watcher=True)
    folder = run.folder()
    program = Started(desktop, folder, env=weston.client_env(bus.address))

    def registered():
        program._check_running()
        return bus.registered_items()

    items = wait_until(registered, 30, "the program's item to register with the watcher")
    service, path = items[0]
    print(f"the program registered {service} {path} with the watcher")
    # Answered from the program's event loop: everything before the registration has been handled.
    assert bus.call(service, path, "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem",
                    "Status") is not None, "the item does not answer for its status"
    assert weston.nothing_shown(), "a window is on the Wayland screen although the program is in the tray"

    def activate(item):
        reply = bus.call(item[0], item[1], "org.kde.StatusNotifierItem.Activate", "0", "0")
        assert reply is not None, f"the item {item[0]} {item[1]} does not answer Activate"
        return weston.main_window()

    box, view = activate(items[0])
    print(f"Activate brought the main window back at {box}")


    click_into_memo(weston, box, view)
    desktop.key("alt+e")
    status = program.wait_exit()
    assert status == 0, f"Alt+E ended the program with status {status}"
    wait_until(lambda: bus.unregistered_items(), 10, "the item to leave the watcher")
