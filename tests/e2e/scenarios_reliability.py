"""Scenarios of the program when real use breaks what it takes for granted: a desktop without a tray, a
session that ends under unsaved text, a quick save that cannot be written, a file too large for the
memory left, and a program folder that its user may not write.

Permissions are checked with the program run as the unprivileged user `nobody` (root ignores them): the
scenario gives that user a home, a runtime folder and a copy of the display's cookie of its own inside
the desktop's work folder, which then has to be passable (not readable) for everyone.
"""

import os
import pwd
import re
import signal
import stat
import subprocess
import sys
import tempfile
import time

from ocr import reads_like
from poll import WaitTimeout, wait_until
from program import RECOVERY_COPY, RETURNING_USER, Fennelpad, ProgramFolder
from scenarios import ALREADY_RUNNING, scenario
from scenarios_documents import (ASK_DISCARD, ASK_QUICK_SAVE, ASK_REPLACE, OPEN_TITLE, SAVE_TITLE,
                                 assert_text_file, choose_in_file_dialog, click_close_box, dialog_titled,
                                 dismiss, enter_text, hozon, main_windows, memo_text, next_message_box,
                                 quick_save_files, read_bytes, split_quick_save_name, stamps_between,
                                 wait_gone)
from scenarios_window import round_trip

QUICK_SAVE_FAILED = "簡単保存に失敗しました。"
OPEN_FAILED = "ファイルオープンエラー"
SAVE_AS_FAILED = "新規保存に失敗しました"

OLD_TIME = 1_000_000_000  # a time stamp that no write of a scenario leaves behind

# A person who closes a program expects it gone at once; a slow machine running the whole suite side by
# side still gets some slack.
PROMPT_EXIT = 3.0
# Waiting for a tray must block: a loop that polls takes a whole core. Only a loose bound is kept.
CPU_SHARE_LIMIT = 0.20
CPU_WINDOW = 5.0

GIB = 1024 ** 3
LARGE_FILE_BYTES = 200 * 1024 * 1024


# --- the program folder and its files ------------------------------------------------------------------

def age(path):
    os.utime(path, (OLD_TIME, OLD_TIME))


def written_since_aged(path):
    return os.stat(path).st_mtime_ns != OLD_TIME * 10**9


def settings_lines(folder):
    return read_bytes(folder.settings_file).split(b"\r\n")


# --- the process ---------------------------------------------------------------------------------------

class Started(Fennelpad):
    """A started copy of the program, with a command put before it (setpriv, prlimit) and an environment
    of its own. The command execs the program in the same process, so the pid is the program's."""

    def __init__(self, desktop, folder, prefix=(), env=None, cwd=None, name="fennelpad"):
        self.desktop = desktop
        self.folder = folder
        if cwd is None:
            cwd = os.path.join(desktop.workdir, "elsewhere")
            os.makedirs(cwd, exist_ok=True)
        self.process = desktop.spawn(name, [*prefix, folder.program], cwd=cwd, env=env)
        self.pid = self.process.pid


def cpu_seconds(pid):
    """User and system time the process has used so far, from /proc/PID/stat."""
    with open(f"/proc/{pid}/stat") as source:
        fields = source.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def measure_cpu_share(program, seconds):
    """The share of one core the process used over the next `seconds` (a measurement, not a wait for
    something to happen)."""
    used, began = cpu_seconds(program.pid), time.monotonic()
    time.sleep(seconds)
    assert program.running(), f"the program ended while it was measured; its output:\n{program.log()}"
    return (cpu_seconds(program.pid) - used) / (time.monotonic() - began)


def end_with_signal(program, signum, timeout=PROMPT_EXIT):
    """Sends the signal and waits for the process to end, watching that no message box comes up meanwhile.
    Returns (exit status, seconds it took)."""
    sent = time.monotonic()
    os.kill(program.pid, signum)

    def ended():
        if not program.no_message_box():
            raise AssertionError(f"a message box came up after {signal.Signals(signum).name}")
        return program.process.poll() is not None

    try:
        wait_until(ended, timeout, f"the program to end after {signal.Signals(signum).name}", interval=0.05)
    except WaitTimeout:
        raise AssertionError(f"the program still runs {timeout:g} s after {signal.Signals(signum).name}"
                             f" (it used {cpu_seconds(program.pid):.1f} s of CPU so far)") from None
    return program.process.returncode, time.monotonic() - sent


def viewable_main_window(program):
    return next((info for info in main_windows(program) if info.viewable), None)


# --- what a message box says ---------------------------------------------------------------------------

def assert_box_says(program, box, expected):
    readings = program.message_readings(box)
    assert any(reads_like(expected, reading) for reading in readings), \
        f"the message box should say {expected!r}; OCR read {readings}"
    print("message box read:", readings)


def answer(program, box, expected, key):
    """Checks what the box says and answers it with `key`."""
    assert_box_says(program, box, expected)
    dismiss(program, box, key)


# --- a close as the window manager asks for it ---------------------------------------------------------

# WM_DELETE_WINDOW sent to a window: what openbox sends when its close box is clicked, and what a task bar
# has it send. Run in a process of its own with the desktop's environment, so that it finds the display.
_DELETE_WINDOW = r"""
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                           ctypes.POINTER(Event)]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("no display")
window = int(sys.argv[1])
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = window
event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
event.xclient.data[1] = 0  # CurrentTime
if not x11.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
    sys.exit("XSendEvent failed")
x11.XFlush(display)
x11.XCloseDisplay(display)
"""


def ask_window_to_close(desktop, window):
    desktop.run(sys.executable, "-c", _DELETE_WINDOW, str(window.window))


# --- the unprivileged user -----------------------------------------------------------------------------

class Unprivileged:
    """Runs programs on the desktop as `nobody`: its own home, runtime folder (0700, as Qt wants it) and a
    copy of the display's cookie, below a folder of that user in the desktop's work folder."""

    def __init__(self, desktop, user="nobody"):
        entry = pwd.getpwnam(user)
        self.uid, self.gid = entry.pw_uid, entry.pw_gid
        assert self.uid != 0, f"{user} is root"
        # Everyone may pass through the work folder, no one else may list it.
        os.chmod(desktop.workdir, 0o711)
        self.base = self.own_folder(os.path.join(desktop.workdir, "user"))
        home = self.own_folder(os.path.join(self.base, "home"))
        runtime = self.own_folder(os.path.join(self.base, "runtime"))
        self.cwd = self.own_folder(os.path.join(self.base, "elsewhere"))
        cookie = os.path.join(self.base, "xauthority")
        with open(desktop.env["XAUTHORITY"], "rb") as source, open(cookie, "wb") as out:
            out.write(source.read())
        os.chown(cookie, self.uid, self.gid)
        os.chmod(cookie, 0o600)
        self.env = dict(desktop.env, HOME=home, XDG_RUNTIME_DIR=runtime, TMPDIR=runtime, XAUTHORITY=cookie)
        # Changing the user clears the parent-death signal; setpriv sets it again after the change.
        self.prefix = ["setpriv", f"--reuid={self.uid}", f"--regid={self.gid}", "--clear-groups",
                       "--pdeathsig", "TERM", "--"]

    def own_folder(self, path, mode=0o700):
        os.mkdir(path)
        os.chown(path, self.uid, self.gid)
        os.chmod(path, mode)
        return path

    def may_write(self, path):
        """Whether the user may write the path, asked of the kernel as that user."""
        result = subprocess.run(self.prefix + ["test", "-w", path], env=self.env, timeout=20)
        return result.returncode == 0


def root_owned(path, mode):
    os.chown(path, 0, 0)
    os.chmod(path, mode)


# --- no tray host --------------------------------------------------------------------------------------

def without_tray(run):
    for name, process in run.desktop.processes():
        if name == "trayer":
            run.desktop.forget(process)
    wait_until(lambda: run.desktop.tray_panel() is None, 10, "the trayer panel to go away")


def start_without_tray(run, folder):
    """Starts the program on a desktop with no tray host, measures its CPU share while it waits for one,
    and returns the program with the main window created."""
    age(folder.settings_file)
    program = Started(run.desktop, folder)
    wait_until(lambda: (program._check_running(), main_windows(program))[1], 30,
               "the main window to be created")
    share = measure_cpu_share(program, CPU_WINDOW)
    shown = viewable_main_window(program) is not None
    print(f"CPU share while waiting for a tray ({'window on screen' if shown else 'window not mapped'}):"
          f" {share:.1%} of one core over {CPU_WINDOW:g} s")
    assert program.no_message_box(), "a message box came up while there is no tray"
    assert share < CPU_SHARE_LIMIT, \
        f"waiting for a tray took {share:.0%} of a core: the wait polls instead of blocking"
    return program


def assert_ended_with_settings(folder, status, took, how):
    print(f"{how} ended the program in {took:.2f} s with status {status}")
    assert status == 0, f"{how} ended the program with status {status}"
    assert written_since_aged(folder.settings_file), f"{how} did not write the settings file"
    lines = settings_lines(folder)
    assert len(lines) == 5 and lines[0] == b"1" and lines[3] == b"0" and lines[4] == b"", \
        f"{how} wrote the settings {read_bytes(folder.settings_file)!r}"


def assert_second_start_accepted(run, folder):
    """A start right after the end runs normally: no refusal, and once a tray exists its window can be
    brought up. (A program left behind, or a lock not given back, makes it refuse.)"""
    second = Started(run.desktop, folder, name="fennelpad-second")
    run.desktop._start_tray()

    def probe():
        second._check_running()
        if not second.no_message_box():
            box = second.message_box()
            readings = second.message_readings(box)
            raise AssertionError(f"the start right after was refused; its box read {readings}"
                                 f" ({ALREADY_RUNNING!r} is the refusal)")
        return viewable_main_window(second) is not None or second.tray_icon_shown()

    wait_until(probe, 30, "the second start to come up in the tray or on screen", interval=0.2)
    window = second.main_window()
    assert second.no_message_box(), "the second start showed a message box"
    run.desktop.activate(window)
    run.desktop.key("alt+e")
    status = second.wait_exit()
    assert status == 0, f"the second start ended with status {status}"


@scenario
def no_tray_sigterm_ends_promptly(run):
    """No tray host at all: SIGTERM while the program waits for one ends it at once, settings written."""
    without_tray(run)
    folder = run.folder()
    program = start_without_tray(run, folder)
    status, took = end_with_signal(program, signal.SIGTERM)
    assert_ended_with_settings(folder, status, took, "SIGTERM while waiting for a tray")
    assert_second_start_accepted(run, folder)


@scenario
def no_tray_close_ends_promptly(run):
    """No tray host at all: closing the window while the program waits for one ends it at once. A window
    on screen is closed with its close box; one that is not mapped gets the same request from outside."""
    without_tray(run)
    folder = run.folder()
    program = start_without_tray(run, folder)
    window = viewable_main_window(program)
    if window is not None:
        how = "the close box while waiting for a tray"
        click_close_box(run, window)
    else:
        how = "a close request to the unmapped window while waiting for a tray"
        ask_window_to_close(run.desktop, main_windows(program)[0])
    sent = time.monotonic()
    try:
        status = program.wait_exit(timeout=PROMPT_EXIT)
    except WaitTimeout:
        raise AssertionError(f"the program still runs {PROMPT_EXIT:g} s after {how}"
                             f" (it used {cpu_seconds(program.pid):.1f} s of CPU so far)") from None
    assert_ended_with_settings(folder, status, time.monotonic() - sent, how)
    assert_second_start_accepted(run, folder)


# --- a quick save that fails at the close --------------------------------------------------------------

def close_then_fail_quick_save(run, program, window, how, text):
    """Closes with `how`, answers Yes to the quick save, and checks that its failure keeps everything."""
    if how == "close box":
        click_close_box(run, window)
    else:
        run.desktop.activate(window)
        run.desktop.key(how)
    question = program.message_box()
    answer(program, question, ASK_QUICK_SAVE, "alt+y")
    failed = next_message_box(program, question)
    answer(program, failed, QUICK_SAVE_FAILED, "Return")

    round_trip(run, program, window, f"{how} and the failed quick save")
    assert program.running(), f"{how}: the program ended although the quick save failed"
    assert program.no_message_box(), f"{how}: another message box came up after the failure"
    info = run.desktop.window_info(window.window)
    assert info is not None and info.viewable, f"{how}: the main window is gone after the failed save"
    shown = memo_text(run, window)
    assert shown == text, f"{how}: the text box shows {shown!r}, not the typed {text!r}"
    assert not written_since_aged(program.folder.settings_file), \
        f"{how}: the close that failed to save wrote the settings file"


def end_without_saving(run, program, window):
    run.desktop.activate(window)
    run.desktop.key("alt+e")
    question = program.message_box()
    answer(program, question, ASK_QUICK_SAVE, "alt+n")
    status = program.wait_exit()
    assert status == 0, f"the program ended with status {status}"
    assert written_since_aged(program.folder.settings_file), "ending with No did not write the settings"


@scenario
def quick_save_failure_keeps_memo(run):
    """HozonData is a plain file: Yes to the close question fails to save, warns, and keeps the window."""
    folder = run.folder()
    blocker = hozon(folder)
    with open(blocker, "wb") as out:
        out.write(b"not a folder\r\n")
    age(folder.settings_file)
    entries = folder.entries()
    program = run.start(folder)
    window = program.main_window()
    text = enter_text(run, window, "kept memo ", "保存できないメモ～①")

    for how in ("alt+e", "close box"):
        close_then_fail_quick_save(run, program, window, how, text)
    assert read_bytes(blocker) == b"not a folder\r\n", "the file named HozonData was changed"
    # The memo is still unsaved, so its recovery copy is the one file more.
    assert folder.entries() == sorted(entries + [RECOVERY_COPY]), \
        f"the failed saves left files behind: {folder.entries()}"
    end_without_saving(run, program, window)
    assert RECOVERY_COPY not in folder.entries(), "No to the close question kept the recovery copy"


@scenario
def quick_save_failure_in_read_only_data_folder(run):
    """Run as an ordinary user whose own HozonData it may not write: the same warning, the window kept.
    (Another user's HozonData would not be used at all.)"""
    user = Unprivileged(run.desktop)
    folder = ProgramFolder(run.binary, os.path.join(user.base, "program"))
    os.chown(folder.path, user.uid, user.gid)
    os.chown(folder.settings_file, user.uid, user.gid)
    os.mkdir(hozon(folder), 0o555)
    os.chown(hozon(folder), user.uid, user.gid)
    os.chmod(hozon(folder), 0o555)
    assert not user.may_write(hozon(folder)), "the user may write HozonData"
    age(folder.settings_file)
    program = Started(run.desktop, folder, prefix=user.prefix, env=user.env, cwd=user.cwd)
    window = program.main_window()
    text = enter_text(run, window, "read-only data ", "書けないフォルダ")

    close_then_fail_quick_save(run, program, window, "alt+F4", text)
    left = os.listdir(hozon(folder))
    assert left == [], f"something was written into HozonData: {left}"
    end_without_saving(run, program, window)


# --- the session ends under unsaved text ---------------------------------------------------------------

def assert_session_end_saved(folder, text, before, after, how):
    files = sorted(quick_save_files(folder))
    assert len(files) == 1, f"{how}: one quick save expected in HozonData, found {files}"
    stamp, _counter = split_quick_save_name(files[0])
    assert stamp in stamps_between(before, after), \
        f"{how}: {files[0]} is not named after the time of the end ({stamps_between(before, after)})"
    assert_text_file(os.path.join(hozon(folder), files[0]), text)
    assert written_since_aged(folder.settings_file), f"{how}: the settings file was not written"
    assert read_bytes(folder.settings_file) == RETURNING_USER, \
        f"{how}: the settings file holds {read_bytes(folder.settings_file)!r}"
    print(f"{how}: the memo was saved as {files[0]}")


def session_end_saves_memo(signum):
    name = signal.Signals(signum).name

    def run_case(run):
        folder = run.folder()
        age(folder.settings_file)
        program = run.start(folder)
        window = program.main_window()
        text = enter_text(run, window, f"session end {name} ", "終了前のメモ～①")
        # A signal overtakes input still queued: the whole text must be in the box before it is sent.
        wait_until(lambda: memo_text(run, window) == text, 10, "the text box to hold the whole memo")
        before = time.time()
        status, took = end_with_signal(program, signum, timeout=10)
        after = time.time()
        print(f"{name} ended the program in {took:.2f} s with status {status}")
        assert status == 0, f"{name} ended the program with status {status}"
        assert_session_end_saved(folder, text, before, after, name)

    run_case.__name__ = f"session_end_{name.lower()}_saves_memo"
    run_case.__doc__ = f"{name} with unsaved text: the program ends without a box, the memo quick-saved."
    return run_case


for _signum in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
    scenario(session_end_saves_memo(_signum))


@scenario
def session_end_during_close_question(run):
    """SIGTERM while the close question is open: the program still ends, and the memo is saved."""
    folder = run.folder()
    age(folder.settings_file)
    program = run.start(folder)
    window = program.main_window()
    text = enter_text(run, window, "asked then ended ", "質問中のメモ")
    run.desktop.activate(window)
    run.desktop.key("alt+e")
    question = program.message_box()
    assert_box_says(program, question, ASK_QUICK_SAVE)

    before = time.time()
    os.kill(program.pid, signal.SIGTERM)
    try:
        status = program.wait_exit(timeout=10)
    except WaitTimeout:
        raise AssertionError("the program still runs 10 s after SIGTERM with the close question open")\
            from None
    after = time.time()
    assert status == 0, f"SIGTERM with the question open ended the program with status {status}"
    assert_session_end_saved(folder, text, before, after, "SIGTERM with the close question open")


# --- a file too large for the memory left --------------------------------------------------------------

def address_space(pid):
    with open(f"/proc/{pid}/status") as source:
        match = re.search(r"^VmSize:\s+(\d+) kB", source.read(), re.MULTILINE)
    return int(match.group(1)) * 1024


def write_large_text(path, size):
    line = "0123456789 大きなファイルの一行 abcdefghij\r\n".encode("cp932")
    block = line * (1024 * 1024 // len(line) + 1)
    with open(path, "wb") as out:
        written = 0
        while written < size:
            chunk = block[:size - written]
            out.write(chunk)
            written += len(chunk)


def memo_or_nothing(run, window):
    """The memo's text, or None when the text box is empty (Ctrl+C then copies nothing)."""
    try:
        return memo_text(run, window)
    except WaitTimeout:
        return None


# Address space left free before each open. The program needs several bytes of memory for each byte of
# file, so 200 MB fit in neither; with the larger one, a program that tries anyway runs out of memory
# inside the toolkit rather than in its own reading.
HEADROOMS = (1 * GIB, 3 * GIB // 2)


@scenario
def open_too_large_under_memory_limit(run):
    """Under a limit that leaves 1 GiB and then 1.5 GiB of address space, a 200 MB file is refused with a
    warning; the program goes on with the memo it had."""
    folder = run.folder()
    big = os.path.join(run.desktop.workdir, "documents", "large.txt")
    os.makedirs(os.path.dirname(big))
    write_large_text(big, LARGE_FILE_BYTES)

    # Started under a limit with room for its start-up; before each open the limit is set to what it
    # uses then plus the headroom.
    program = Started(run.desktop, folder, prefix=["prlimit", f"--as={4 * GIB}", "--"])
    window = program.main_window()
    text = enter_text(run, window, "before the open ", "開く前のメモ")
    seen = set()
    for headroom in HEADROOMS:
        in_use = address_space(program.pid)
        # Only the soft limit moves, so that it may grow again below the hard one.
        run.desktop.run("prlimit", f"--pid={program.pid}", f"--as={in_use + headroom}:")
        case = f"with {headroom / GIB:g} GiB left ({in_use / GIB:.2f} GiB in use)"
        print(f"opening {LARGE_FILE_BYTES // 2**20} MB {case}")

        run.desktop.activate(window)
        run.desktop.key("alt+o")
        question = program.message_box()
        seen.add(question.window)
        answer(program, question, ASK_DISCARD, "alt+y")
        dialog = dialog_titled(run, program, OPEN_TITLE, exclude=seen)
        seen.add(dialog.window)
        choose_in_file_dialog(run, program, dialog, big)
        wait_gone(run, dialog, "Enter to accept the open dialog")
        try:
            box = next_message_box(program, question, timeout=60)
        except AssertionError:
            raise AssertionError(f"{case}: no warning after opening a file too large for the memory; the"
                                 f" program {'runs' if program.running() else 'ended'}"
                                 f" (status {program.process.returncode}); its output:\n{program.log()}")\
                from None
        seen.add(box.window)
        answer(program, box, OPEN_FAILED, "Return")

        round_trip(run, program, window, f"{case}: the failed open")
        assert program.running(), f"{case}: the program ended after the failed open:\n{program.log()}"
        assert program.no_message_box(), f"{case}: another message box came up after the failed open"
        info = run.desktop.window_info(window.window)
        assert info is not None and info.viewable, f"{case}: the main window is gone after the failed open"
        shown = memo_or_nothing(run, window)
        assert shown == text, f"{case}: the failed open changed the memo" + \
            (" to an empty text box" if shown is None else f" to {shown[:80]!r}..., not {text!r}")
    end_without_saving(run, program, window)


# --- a program folder the user may not write, holding files the user may write -------------------------

NOTICE_ONCE_MORE = b"2\r\n\r\n\r\n0\r\n"


def read_only_program_folder(run, user, settings):
    """The program in a folder of root's (0755) with a settings file anyone may write (0666)."""
    folder = ProgramFolder(run.binary, os.path.join(run.desktop.workdir, "program"), settings)
    root_owned(folder.path, 0o755)
    root_owned(folder.settings_file, 0o666)
    assert not user.may_write(folder.path), "the user may write the program folder"
    assert user.may_write(folder.settings_file), "the user may not write the settings file"
    return folder


def assert_folder_clean(folder, entries):
    assert folder.entries() == entries, f"the program folder changed: {folder.entries()}, was {entries}"


@scenario
def settings_written_in_read_only_folder(run):
    """The settings file in a folder the user may not write is still the user's to write: it is written
    in place at the end (the notice counter 2 goes back to 0)."""
    user = Unprivileged(run.desktop)
    folder = read_only_program_folder(run, user, NOTICE_ONCE_MORE)
    age(folder.settings_file)
    entries = folder.entries()
    program = Started(run.desktop, folder, prefix=user.prefix, env=user.env, cwd=user.cwd)
    window = program.main_window()
    assert program.no_message_box(), "a message box came up at the start"
    run.desktop.activate(window)
    run.desktop.key("alt+e")
    status = program.wait_exit()
    assert status == 0, f"the program ended with status {status}"

    written = read_bytes(folder.settings_file)
    print("settings after the end:", written)
    assert written_since_aged(folder.settings_file), "the settings file was not written"
    assert settings_lines(folder)[0] == b"0", f"line 1 should be 0 after the end: {written!r}"
    assert settings_lines(folder)[3] == b"0", f"line 4 should stay 0: {written!r}"
    info = os.stat(folder.settings_file)
    assert (info.st_uid, stat.S_IMODE(info.st_mode)) == (0, 0o666), \
        f"the settings file is now owned by {info.st_uid} with mode {oct(stat.S_IMODE(info.st_mode))}"
    assert_folder_clean(folder, entries)


@scenario
def save_as_in_read_only_folder(run):
    """保存(&H) onto a file the user may write, in a folder the user may not: the file gets the memo."""
    user = Unprivileged(run.desktop)
    folder = read_only_program_folder(run, user, RETURNING_USER)
    target = os.path.join(folder.path, "memo.txt")
    with open(target, "wb") as out:
        out.write(b"old text\r\n")
    root_owned(target, 0o666)
    entries = folder.entries()
    program = Started(run.desktop, folder, prefix=user.prefix, env=user.env, cwd=user.cwd)
    window = program.main_window()
    text = enter_text(run, window, "saved in place ", "読み取り専用フォルダ～①")

    run.desktop.activate(window)
    run.desktop.key("alt+h")
    dialog = dialog_titled(run, program, SAVE_TITLE)
    choose_in_file_dialog(run, program, dialog, target)
    question = dialog_titled(run, program, SAVE_TITLE, exclude={dialog.window})
    answer(program, question, ASK_REPLACE, "alt+y")
    wait_gone(run, dialog, "Yes to replace the file to close the save dialog")

    # Written in place, the file may be seen empty or half-written for a moment.
    expected = (text + "\r\n").encode("cp932")

    def saved_or_warned():
        if read_bytes(target) == expected:
            return "saved"
        if not program.no_message_box():
            return "warned"
        return None

    try:
        outcome = wait_until(saved_or_warned, 10, f"{target} to be written or a warning")
    except WaitTimeout:
        raise AssertionError(f"{target} holds {read_bytes(target)!r}, not the memo {expected!r}") from None
    if outcome == "warned":
        box = program.message_box()
        readings = program.message_readings(box)
        raise AssertionError(f"the save onto a writable file failed; the box read {readings}"
                             f" ({SAVE_AS_FAILED!r} is the failure)")
    assert_text_file(target, text)
    round_trip(run, program, window, "the save in place")
    assert program.no_message_box(), f"a message box came up after the save ({SAVE_AS_FAILED!r}?)"
    assert_folder_clean(folder, entries)
    info = os.stat(target)
    assert (info.st_uid, stat.S_IMODE(info.st_mode)) == (0, 0o666), \
        f"the saved file is now owned by {info.st_uid} with mode {oct(stat.S_IMODE(info.st_mode))}"

    # The memo counts as saved: ending asks nothing.
    run.desktop.activate(window)
    run.desktop.key("alt+e")
    status = program.wait_exit()
    assert status == 0, f"the program ended with status {status}"
