"""Scenarios of the program against what it cannot trust: a clipboard owner that answers badly, a quick
save cut short by a kill or by a full disk, and a session end whose quick save fails.

The clipboard owner is hostile_clipboard.py beside this file, run on the scenario's display; it prints
what it did, so that a scenario waits for the program to have asked and then given up. A full disk is a
small tmpfs mounted over HozonData inside the desktop's own mount namespace (desktop.py), where the
program sees it and nothing outside does; it is taken away however the scenario ends.
"""

import contextlib
import os
import re
import signal
import sys
import time

from poll import WaitTimeout, wait_until
from program import RECOVERY_COPY
from scenarios import scenario
from scenarios_documents import QUICK_SAVE_NAME, dismiss, enter_text, hozon, memo_text, read_bytes
from scenarios_editing import PASTE, Editor
from scenarios_memo_kept import utf8_file, wait_recovery_copy
from scenarios_reliability import (QUICK_SAVE_FAILED, age, assert_box_says, assert_session_end_saved,
                                   end_with_signal, written_since_aged)

HELPER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "hostile_clipboard.py")

MIB = 1024 ** 2
GIB = 1024 ** 3
# Far above what the program needs, far below what taking a hostile owner's text whole would cost.
RESIDENT_BOUND = 1 * GIB
# How long the program may be inside one reading of the clipboard, as a deadline to wait for its end.
GIVE_UP_WITHIN = 15


# --- what a process holds ------------------------------------------------------------------------------

def status_field(pid, name):
    """A field of /proc/PID/status in bytes (VmRSS, VmHWM: the resident memory now and at its peak)."""
    with open(f"/proc/{pid}/status") as source:
        match = re.search(rf"^{name}:\s+(\d+) kB", source.read(), re.MULTILINE)
    assert match, f"/proc/{pid}/status has no {name}"
    return int(match.group(1)) * 1024


def assert_memory_bounded(program, case):
    now, peak = status_field(program.pid, "VmRSS"), status_field(program.pid, "VmHWM")
    print(f"{case}: resident {now / MIB:.0f} MiB, at its peak {peak / MIB:.0f} MiB")
    assert peak < RESIDENT_BOUND, \
        f"{case}: the program's resident memory reached {peak / MIB:.0f} MiB (bound {RESIDENT_BOUND / MIB:.0f})"


def files_open_in(pid, folder):
    """What the process has open inside `folder` (an O_TMPFILE file shows as "folder/#inode (deleted)")."""
    prefix = folder.rstrip("/") + "/"
    found = []
    try:
        descriptors = os.listdir(f"/proc/{pid}/fd")
    except FileNotFoundError:
        return found
    for fd in descriptors:
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue  # closed between the listing and the look
        if target.startswith(prefix):
            found.append(target)
    return found


# --- a hostile clipboard owner -------------------------------------------------------------------------

class HostileOwner:
    """hostile_clipboard.py owning the clipboard, and what its log says it did."""

    def __init__(self, desktop, mode, *options):
        self.mode = mode
        self.process = desktop.spawn(f"hostile-{mode}", [sys.executable, HELPER, mode, *options])
        wait_until(lambda: self._entries("owner"), 10, f"the {mode} owner to take the clipboard")

    def _entries(self, kind):
        if self.process.poll() is not None:
            raise AssertionError(f"the {self.mode} owner ended with status {self.process.returncode}:\n"
                                 f"{read_bytes(self.process.log_path).decode('utf-8', 'replace')}")
        with open(self.process.log_path, encoding="utf-8", errors="replace") as log:
            lines = [line.split() for line in log.read().splitlines(keepends=True) if line.endswith("\n")]
        return [words for words in lines if words and words[0] == kind]

    def text_requests(self):
        """The windows that asked for the text (not for the list of targets), in order."""
        return [int(words[1]) for words in self._entries("request") if words[2] != "TARGETS"]

    def next_text_request(self, seen):
        """Waits for a request for the text after the first `seen` ones; returns the asking window."""
        return wait_until(lambda: (lambda asked: asked[seen] if len(asked) > seen else None)(self.text_requests()),
                          GIVE_UP_WITHIN, f"the program to ask the {self.mode} owner for the text")

    def wait_given_up(self, requestor):
        """Waits until the asking window is destroyed: the program has stopped reading."""
        try:
            wait_until(lambda: any(int(words[1]) == requestor for words in self._entries("gone")),
                       GIVE_UP_WITHIN, f"the program to give up the {self.mode} owner's text")
        except WaitTimeout:
            parts = [words for words in self._entries("part") if int(words[1]) == requestor]
            raise AssertionError(f"the program still reads the {self.mode} owner's text {GIVE_UP_WITHIN} s"
                                 f" after asking ({len(parts)} parts taken, the last {parts[-1:]})") from None

    def parts(self, requestor):
        return [words for words in self._entries("part") if int(words[1]) == requestor]

    def plain_outcome(self, requestor):
        """"delivered" or "gone" for a plain transfer to the window, None while it is being written."""
        outcome = [words[3] for words in self._entries("plain") if int(words[1]) == requestor]
        return outcome[0] if outcome else None


@contextlib.contextmanager
def memory_left(run, available):
    """The machine tells the programs of this desktop that `available` bytes of memory are left: a copy of
    /proc/meminfo saying so is bound over it in the desktop's own mount namespace."""
    with open("/proc/meminfo") as source:
        real = source.read()
    fake, changed = re.subn(r"^MemAvailable:\s+\d+ kB$", f"MemAvailable:   {available // 1024} kB", real,
                            flags=re.MULTILINE)
    assert changed == 1, "/proc/meminfo has no MemAvailable line"
    path = os.path.join(run.desktop.workdir, "meminfo")
    with open(path, "w") as out:
        out.write(fake)
    run.desktop.run("mount", "--bind", path, "/proc/meminfo")
    try:
        yield
    finally:
        run.desktop.run("umount", "/proc/meminfo", check=False)


def assert_no_box(program, after):
    """A clipboard that holds no text the program may take is no text: the key goes without a word."""
    if not program.no_message_box():
        readings = program.message_readings(program.message_box())
        raise AssertionError(f"{after}: a message box came up; OCR read {readings}")


def paste_from(editor, owner, seen):
    """Ctrl+V with the hostile owner's text: the program asks for it and gives it up. Returns the window
    that asked and how many requests for the text there have been since the owner came."""
    editor.desktop.activate(editor.window)
    editor.desktop.key("ctrl+v")
    requestor = owner.next_text_request(seen)
    owner.wait_given_up(requestor)
    return requestor, seen + 1


# Each check tells whether the owner's answer reached the program before it gave up (on a busy machine a
# huge text may still be on its way when the patience is over).

def check_drip(owner, requestor):
    parts = owner.parts(requestor)
    print(f"the dripping owner had sent {len(parts)} one-byte parts when the program gave up")
    return bool(parts)


def check_flood(owner, requestor):
    parts = owner.parts(requestor)
    print(f"the flooding owner had sent {len(parts)} parts"
          f" ({int(parts[-1][3]) / MIB if parts else 0:.0f} MiB) when the program gave up")
    return bool(parts)


def check_huge(owner, requestor):
    outcome = owner.plain_outcome(requestor)
    print(f"the huge plain text was {outcome or 'not finished'} when the program gave up")
    return outcome == "delivered"


# (mode, the owner's options, what the machine says is left or None, the check of one transfer). A huge
# property is copied whole by the X server at every append, so one far larger than the program's own
# limit (64 MiB) cannot reach it within its patience (half a second); the machine tells it of 120 MiB
# left instead, which allows it a tenth of a 64 MiB text.
HOSTILE_OWNERS = [
    ("drip", ("--interval", "0.3"), None, check_drip),
    ("flood", ("--chunk", str(4 * MIB)), None, check_flood),
    ("huge", ("--bytes", str(64 * MIB)), 120 * MIB, check_huge),
]
PASTE_TRIES = 3


def hostile_clipboard(mode, options, available, check):
    def run_case(run):
        with memory_left(run, available) if available else contextlib.nullcontext():
            editor = Editor(run)
            try:
                hostile_case(editor, mode, options, check)
            finally:
                editor.close()

    run_case.__name__ = f"hostile_clipboard_{mode}_keeps_memo"
    run_case.__doc__ = (f"A clipboard owner that answers with a {mode}: Ctrl+V and a right click come back, the"
                        " memo is as typed, memory stays bounded, and SIGTERM still quick-saves.")
    return run_case


def hostile_case(editor, mode, options, check):
    desktop, program, folder = editor.desktop, editor.program, editor.folder
    age(folder.settings_file)
    desktop.type_text("before ")
    wait_recovery_copy(folder, "before ")

    owner = HostileOwner(desktop, mode, *options)
    seen = 0
    for _ in range(PASTE_TRIES):
        requestor, seen = paste_from(editor, owner, seen)
        if check(owner, requestor):
            break
    else:
        raise AssertionError(f"the {mode} owner's answer never reached the program in {PASTE_TRIES} pastes")
    # Typed after the Ctrl+V, shown once that has been handled.
    desktop.type_text("after")
    assert_no_box(program, f"Ctrl+V with the {mode} owner's clipboard")

    # A right click reads the clipboard too; the menu comes up with nothing to paste.
    menu = editor.open_menu()
    requestor = owner.next_text_request(seen)
    seen += 1
    owner.wait_given_up(requestor)
    assert not menu.enabled()[PASTE], f"paste is enabled in the menu with the {mode} owner's clipboard"
    editor.close_menu()
    assert_no_box(program, f"a right click with the {mode} owner's clipboard")

    text = "before after"
    wait_recovery_copy(folder, text)
    assert_memory_bounded(program, f"after the {mode} owner's pastes")

    # SIGTERM while the program is reading the clipboard: the reading ends, and the memo is quick-saved.
    desktop.activate(editor.window)
    desktop.key("ctrl+v")
    owner.next_text_request(seen)
    before = time.time()
    status, took = end_with_signal(program, signal.SIGTERM, timeout=GIVE_UP_WITHIN)
    after = time.time()
    print(f"SIGTERM during the {mode} owner's paste ended the program in {took:.2f} s with status {status}")
    assert status == 0, f"SIGTERM during the {mode} owner's paste ended the program with status {status}"
    assert_session_end_saved(folder, text, before, after, f"SIGTERM during the {mode} owner's paste")


for _case in HOSTILE_OWNERS:
    scenario(hostile_clipboard(*_case))


# --- a quick save cut short ----------------------------------------------------------------------------

MEMO_LINE = "0123456789 大きなメモの一行 abcdefghij\r\n"


def large_memo(size):
    """A memo of lines that code page 932 holds, about `size` bytes long in UTF-8: the recovery copy that
    brings it in at the start, and the bytes a quick save of it writes."""
    count = size // len(MEMO_LINE.encode("utf-8"))
    # The copy ends in the line break that a save adds, so the memo itself ends without one.
    recovery = b"\xef\xbb\xbf" + MEMO_LINE.encode("utf-8") * count
    saved = MEMO_LINE.encode("cp932") * count
    return recovery, saved


def start_with_memo(run, folder, recovery, timeout=120):
    """The program started on a recovery copy, as after a bad end: its memo is that copy's text."""
    with open(folder.recovery_copy, "wb") as out:
        out.write(recovery)
    os.chmod(folder.recovery_copy, 0o600)
    program = run.start(folder)
    window = program.main_window(timeout=timeout)
    assert program.no_message_box(), "the start on the recovery copy showed a message box"
    return program, window


def assert_no_partial_quick_save(folder, saved, case):
    """Every quick-save name in HozonData holds the whole memo; anything else is a temporary of a save."""
    entries = sorted(os.listdir(hozon(folder))) if os.path.isdir(hozon(folder)) else []
    print(f"{case}: HozonData holds {entries}")
    for name in entries:
        path = os.path.join(hozon(folder), name)
        if QUICK_SAVE_NAME.match(name):
            size = os.path.getsize(path)
            assert size == len(saved), f"{case}: {name} holds {size} bytes of the memo's {len(saved)}"
            assert read_bytes(path) == saved, f"{case}: {name} has the memo's length but other bytes"
        else:
            assert name.startswith(".") and ".fennelpad-" in name, \
                f"{case}: HozonData holds {name!r}, neither a quick save nor a save's temporary"


@scenario
def quick_save_killed_leaves_no_partial_file(run):
    """SIGKILL while the quick save of a 100 MB memo has its file open: HozonData holds no file under a
    quick-save name, or one with every byte of the memo; the recovery copy still holds the memo."""
    folder = run.folder()
    recovery, saved = large_memo(100 * MIB)
    program, window = start_with_memo(run, folder, recovery)
    run.desktop.activate(window)
    run.desktop.key("alt+k")

    def writing():
        program._check_running()
        return files_open_in(program.pid, hozon(folder))

    try:
        open_files = wait_until(writing, 120, "the quick save to open its file in HozonData", interval=0.001)
    except WaitTimeout:
        done = sorted(os.listdir(hozon(folder))) if os.path.isdir(hozon(folder)) else []
        raise AssertionError(f"the quick save's file was never seen open; HozonData holds {done}") from None
    os.kill(program.pid, signal.SIGKILL)
    program.wait_exit()
    print(f"killed while the quick save had {open_files} open")

    assert_no_partial_quick_save(folder, saved, "a kill during the quick save")
    assert read_bytes(folder.recovery_copy) == recovery, "the kill during the quick save lost the recovery copy"


@contextlib.contextmanager
def small_disk(run, path, options, fill):
    """A tmpfs mounted at `path` in the desktop's mount namespace with `options` (size=, nr_inodes=);
    `fill` fills it with one file to the last byte. Unmounted however the block ends."""
    os.makedirs(path, exist_ok=True)
    run.desktop.run("mount", "-t", "tmpfs", "-o", options, "fennelpad-small-disk", path)
    try:
        if fill:
            with open(os.path.join(path, "filler"), "wb") as out:
                try:
                    while True:
                        out.write(b"\0" * 65536)
                        out.flush()
                except OSError as error:
                    assert error.errno == 28, f"filling the small disk failed otherwise: {error}"
        yield sorted(os.listdir(path))
    finally:
        # Lazily, since a program still running may hold it; the desktop's end takes the rest.
        run.desktop.run("umount", "--lazy", path, check=False)


# (name, mount options, filled to the last byte): the memo of 2 MiB never fits in 1 MiB.
FULL_DISKS = [
    ("memo_larger_than_disk", "size=1m", False),
    ("disk_already_full", "size=1m", True),
    ("no_file_left", "size=1m,nr_inodes=1", False),
]


def quick_save_on_full_disk(name, options, fill):
    def run_case(run):
        folder = run.folder()
        recovery, _saved = large_memo(2 * MIB)
        with small_disk(run, hozon(folder), options, fill) as before:
            program, window = start_with_memo(run, folder, recovery)
            run.desktop.activate(window)
            run.desktop.key("alt+k")
            box = program.message_box(timeout=60)
            assert_box_says(program, box, QUICK_SAVE_FAILED)
            dismiss(program, box)
            left = sorted(os.listdir(hozon(folder)))
            sizes = {entry: os.lstat(os.path.join(hozon(folder), entry)).st_size for entry in left}
            assert left == before, f"the failed quick save left files on the full disk: {sizes}"
            assert program.running(), "the program ended after the failed quick save"
            assert read_bytes(folder.recovery_copy) == recovery, "the failed quick save lost the recovery copy"
            run.desktop.forget(program.process)

    run_case.__name__ = f"quick_save_{name}_leaves_nothing"
    run_case.__doc__ = (f"A full HozonData ({options}{', filled' if fill else ''}): the quick save warns and"
                        " leaves no file there, not even an empty one.")
    return run_case


for _case in FULL_DISKS:
    scenario(quick_save_on_full_disk(*_case))


# --- a session end whose quick save fails --------------------------------------------------------------

def plain_file_at(run, path):
    with open(path, "wb") as out:
        out.write(b"not a folder\r\n")
    return contextlib.nullcontext()


def full_disk_at(run, path):
    return small_disk(run, path, "size=1m", fill=True)


def data_folder_state(path):
    """What HozonData is: a plain file's bytes, or a folder's names and their bytes."""
    if os.path.isdir(path):
        return {name: read_bytes(os.path.join(path, name)) for name in sorted(os.listdir(path))}
    return read_bytes(path)


def described(state):
    if isinstance(state, dict):
        return "a folder holding " + ", ".join(f"{name} ({len(data)} bytes)" for name, data in state.items())
    return f"a file of {len(state)} bytes"


# (name, what is made at HozonData before the start)
FAILING_DATA_FOLDERS = [
    ("plain_file", plain_file_at),
    ("full_disk", full_disk_at),
]


def session_end_failed_quick_save(name, blocker):
    def run_case(run):
        folder = run.folder()
        age(folder.settings_file)
        with blocker(run, hozon(folder)):
            state = data_folder_state(hozon(folder))
            program = run.start(folder)
            window = program.main_window()
            text = enter_text(run, window, f"session end, {name.replace('_', ' ')} ", "保存できない終了～①")
            wait_recovery_copy(folder, text)

            status, took = end_with_signal(program, signal.SIGTERM, timeout=10)
            print(f"SIGTERM ended the program in {took:.2f} s with status {status}")
            assert status == 0, f"SIGTERM with a quick save that fails ended the program with status {status}"
            now = data_folder_state(hozon(folder))
            assert now == state, \
                f"the failed quick save changed HozonData from {described(state)} to {described(now)}"
            assert written_since_aged(folder.settings_file), "the session end did not write the settings file"
            assert os.path.exists(folder.recovery_copy), \
                "the session end whose quick save failed removed the memo's recovery copy"
            assert read_bytes(folder.recovery_copy) == utf8_file(text), \
                f"the recovery copy holds {read_bytes(folder.recovery_copy)!r}, not the memo {text!r}"

            again = run.start(folder)
            window = again.main_window()
            assert again.no_message_box(), "the start after the failed session end asked something"
            shown = memo_text(run, window)
            assert shown == text, f"the memo shows {shown!r} after the failed session end, not {text!r}"
            assert RECOVERY_COPY in folder.entries(), "the start took the recovery copy of an unsaved memo"
            run.desktop.forget(again.process)

    run_case.__name__ = f"session_end_failed_quick_save_keeps_memo_{name}"
    run_case.__doc__ = (f"HozonData is a {name.replace('_', ' ')}: SIGTERM under unsaved text ends the program,"
                        " its recovery copy stays, and the next start shows the memo.")
    return run_case


for _case in FAILING_DATA_FOLDERS:
    scenario(session_end_failed_quick_save(*_case))
