"""Scenarios of the memo's documents: the settings file at the first start, the quick save, the question at
closing, the save and open dialogs and the data folder button, each checked on screen and on disk.

The helpers at the top are shared with the notice window's scenarios.
"""

import json
import math
import os
import re
import subprocess
import time
import urllib.parse

from ocr import read_block
from ping import answers_ping
from poll import WaitTimeout, wait_until
from program import RETURNING_USER
from scenarios import CARET_PIXELS, DISABLED_INK, ENABLED_INK, scenario
from scenarios_window import round_trip

SETTINGS_MISSING = "「fennelpad.txt」が見つかりません。"
QUICK_SAVED = "日付と時間、分、秒のファイル名で簡単保存しました。"
ASK_QUICK_SAVE = "簡単保存しますか？"
ASK_DISCARD = "現在表示している文字があります、消去してファイルを開きますか？"
ASK_CREATE_FOLDER = "HozonDataフォルダが見つかりません、フォルダを作成しますか？"
# Qt's own question of its save dialog before it replaces a file ("x.txt は既に存在します。置き換えますか?").
ASK_REPLACE = "は既に存在します。置き換えますか"

NOTICE_TITLE = "広告"
SAVE_TITLE = "名前を付けて保存"
OPEN_TITLE = "開く"

QUICK_SAVE_BUTTON = 5  # counted from the left of the button row

# How long a program may take to answer the window manager's ping before a scenario fails.
PING_TIMEOUT = 30

STAMP = "%Y-%m-%d-%H-%M-%S"


def settled(run, window):
    """Returns once the program of `window` has handled everything the desktop sent it before: a check that
    something did not happen looks after this, not after a fixed time."""
    assert answers_ping(run.desktop.env, window.window, PING_TIMEOUT), \
        f"{window} did not answer the window manager's ping within {PING_TIMEOUT} s"

QUICK_SAVE_NAME = re.compile(r"^(\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d)(\d{4,5})?\.txt$")


# --- text in and out of the text box ---------------------------------------------------------------------

def put_on_clipboard(run, text):
    """Makes `text` the clipboard's content; xclip serves it until another program takes the clipboard."""
    path = os.path.join(run.desktop.workdir, f"clipboard-{time.monotonic_ns()}.txt")
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)
    run.desktop.spawn("xclip", ["xclip", "-quiet", "-selection", "clipboard", "-i", path])
    wait_until(lambda: clipboard(run) == text, 10, "xclip to own the clipboard")


def clipboard(run):
    result = run.desktop.run("xclip", "-o", "-selection", "clipboard", check=False)
    return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else None


def enter_text(run, window, typed, pasted=""):
    """Types ASCII into the text box and pastes the rest with Ctrl+V (xdotool cannot type Japanese here).
    Returns what was entered; a click below the text puts it at the end."""
    view = run.view(window)
    before = view.text_area_image()
    if pasted:
        put_on_clipboard(run, pasted)
    run.click_text_box(window, view)
    run.desktop.type_text(typed)
    if pasted:
        # The program fetches the clipboard from xclip; typed keys keep their order by themselves.
        run.desktop.key("ctrl+v")
        run.wait_view(window, lambda v: v.text_area_image().differing_pixels(before) > 2 * CARET_PIXELS,
                      "the pasted text to appear in the text box")
    return typed + pasted


def memo_text(run, window):
    """The text box's whole text as the program copies it (Ctrl+A, Ctrl+C): line breaks come out as LF."""
    sentinel = f"-- before copying {time.monotonic_ns()} --"
    put_on_clipboard(run, sentinel)
    run.click_text_box(window, run.view(window))
    run.desktop.key("ctrl+a", "ctrl+c")
    return wait_until(lambda: (lambda text: text if text not in (None, sentinel) else None)(clipboard(run)),
                      10, "Ctrl+C to copy the text box's text")


def ink_of(run, window, index):
    return run.view(window).caption_ink(index)


# --- files -----------------------------------------------------------------------------------------------

def decode_cp932(data):
    """The bytes as iconv turns them from code page 932 into UTF-8; iconv fails on bytes that are not."""
    result = subprocess.run(["iconv", "-f", "CP932", "-t", "UTF-8"], input=data, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=20)
    assert result.returncode == 0, \
        f"iconv cannot read {data!r} as CP932: {result.stderr.decode('utf-8', 'replace').strip()}"
    return result.stdout.decode("utf-8")


def read_bytes(path):
    with open(path, "rb") as source:
        return source.read()


def assert_text_file(path, text):
    """The file holds `text` and CR LF, in code page 932."""
    data = read_bytes(path)
    assert data.endswith(b"\r\n"), f"{path} does not end in CR LF: {data!r}"
    assert decode_cp932(data) == text + "\r\n", \
        f"{path} should hold {text!r} + CR LF in CP932, holds {data!r} ({decode_cp932(data)!r})"


def settings_bytes(notice, width="", height="", on_top=0):
    return f"{notice}\r\n{width}\r\n{height}\r\n{on_top}\r\n".encode("ascii")


def assert_settings(folder, expected):
    data = read_bytes(folder.settings_file)
    assert data == expected, f"the settings file holds {data!r}, expected {expected!r}"


def hozon(folder):
    return os.path.join(folder.path, "HozonData")


def quick_save_files(folder):
    path = hozon(folder)
    return set(os.listdir(path)) if os.path.isdir(path) else set()


def stamps_between(start, end):
    """The quick-save stamps of every second from `start` to `end` (time.time() values), both included."""
    return [time.strftime(STAMP, time.localtime(second))
            for second in range(math.floor(start), math.floor(end) + 1)]


def split_quick_save_name(name):
    match = QUICK_SAVE_NAME.match(name)
    assert match, f"{name!r} is not a quick-save name (date and time, a counter perhaps, .txt)"
    return match.group(1), match.group(2)


# --- windows ---------------------------------------------------------------------------------------------

def wait_gone(owner, window, what, timeout=10):
    """Waits until the window is off the screen; `owner` is a Run or a Fennelpad (anything with .desktop)."""
    def gone():
        info = owner.desktop.window_info(window.window)
        return info is None or not info.viewable
    wait_until(gone, timeout, what)


def next_message_box(program, previous=None, timeout=30):
    """A message box of the program other than `previous` (which may linger for a moment)."""
    def probe():
        box = program.message_box(timeout=timeout)
        return box if previous is None or box.window != previous.window else None
    return wait_until(probe, timeout, "the next message box")


def answer(program, box, expected, key):
    """Checks what the box says and answers it with `key`."""
    program.assert_message(box, expected)
    dismiss(program, box, key)


def dismiss(program, box, key="Return"):
    """Like Fennelpad.dismiss, but also safe when the box's window is destroyed while it is looked at."""
    program.desktop.activate(box)
    program.desktop.key(key)
    wait_gone(program, box, f"{key} to close the box")


def window_titled(run, program, title, timeout=30):
    """A top-level window of the program with this title, on screen."""
    return wait_until(lambda: next(iter(run.desktop.windows_named(f"^{re.escape(title)}$", pid=program.pid)),
                                   None),
                      timeout, f"a window titled {title} of pid {program.pid}", interval=0.2)


def dialog_titled(run, program, title, exclude=(), timeout=30):
    """A dialog window of the program with this title (Qt's file dialogs and their own questions)."""
    def probe():
        for info in run.desktop.windows_named(f"^{re.escape(title)}$", pid=program.pid):
            if info.is_dialog and info.window not in exclude:
                return info
        return None
    return wait_until(probe, timeout, f"a dialog titled {title} of pid {program.pid}", interval=0.2)


def choose_in_file_dialog(run, program, dialog, path, tries=3):
    """Types a full path into the file dialog's name field (which has the focus) and presses Enter.

    The field's completer may pop up its list of matching names a moment after the typing, and while that
    list is open, Enter only closes it. So Enter is pressed again while the dialog is still there and
    nothing new has come up (the dialog's own question or a message box)."""
    run.desktop.activate(dialog)
    run.desktop.key("ctrl+a")
    run.desktop.type_text(path)
    before = set(run.desktop.search("--pid", str(program.pid)))

    def answered():
        info = run.desktop.window_info(dialog.window)
        if info is None or not info.viewable:
            return True
        for window in set(run.desktop.search("--pid", str(program.pid))) - before:
            other = run.desktop.window_info(window)
            if other is not None and other.viewable and other.is_dialog:
                return True
        return False

    for _ in range(tries):
        run.desktop.key("Return")
        try:
            wait_until(answered, 3, "the file dialog to take the name")
            return
        except WaitTimeout:
            continue
    raise AssertionError(f"the file dialog did not take {path!r} after {tries} presses of Enter")


def wm_state(run, window):
    """The window manager's state of a top-level window: "Normal", "Iconic", or None when withdrawn."""
    text = run.desktop.run("xprop", "-id", str(window.window), "WM_STATE", check=False).stdout.decode()
    match = re.search(r"window state: (\w+)", text)
    return match.group(1) if match and match.group(1) != "Withdrawn" else None


def main_windows(program):
    """The program's main window, whether on screen or not (the tray icon's helper window left out)."""
    found = program.desktop.windows_named("^fennelpad$", pid=program.pid, viewable_only=False)
    return [info for info in found if info.is_normal]


def close_box(run, window):
    """Where openbox draws the close box of a window's frame."""
    extents = run.desktop.run("xprop", "-id", str(window.window), "_NET_FRAME_EXTENTS").stdout.decode()
    _left, right, top, _bottom = (int(value) for value in re.findall(r"\d+", extents.split("=", 1)[1]))
    return window.x + window.width + right - 11, window.y - top + 10


def click_close_box(run, window):
    run.desktop.activate(window)
    run.desktop.click(*close_box(run, window))


def exit_program(run, program, window):
    """Alt+E, when nothing is asked at closing."""
    run.desktop.activate(window)
    run.desktop.key("alt+e")
    status = program.wait_exit()
    assert status == 0, f"the program exited with status {status}"


# --- the desktop's default handler -----------------------------------------------------------------------

class HandlerStandIn:
    """An `xdg-open` first on the program's PATH that only records its arguments, one JSON list a call.

    On a plain X desktop without a desktop environment Qt hands folders and addresses to xdg-open. Create
    it before starting the program: the program takes its environment from the desktop."""

    def __init__(self, run):
        self.folder = os.path.join(run.desktop.workdir, "handler-bin")
        self.record = os.path.join(run.desktop.workdir, "handler-calls.jsonl")
        os.makedirs(self.folder, exist_ok=True)
        # Qt splits "launcher url" at spaces, so the launcher's own path must not hold any.
        assert " " not in self.folder, f"the stand-in's folder {self.folder!r} holds a space"
        script = os.path.join(self.folder, "xdg-open")
        with open(script, "w", encoding="utf-8") as out:
            out.write("#!/usr/bin/python3\n"
                      "import json, sys\n"
                      f"with open({self.record!r}, 'a', encoding='utf-8') as out:\n"
                      "    out.write(json.dumps(sys.argv[1:]) + '\\n')\n")
        os.chmod(script, 0o755)
        env = run.desktop.env
        env["PATH"] = self.folder + os.pathsep + env.get("PATH", "/usr/bin:/bin")

    def calls(self):
        try:
            with open(self.record, encoding="utf-8") as source:
                return [json.loads(line) for line in source if line.endswith("\n")]
        except FileNotFoundError:
            return []

    def wait_calls(self, count, timeout=20):
        return wait_until(lambda: (lambda calls: calls if len(calls) >= count else None)(self.calls()),
                          timeout, f"{count} call(s) of the desktop's default handler")


def local_path_of(argument):
    """The local path that a handler's argument names: the path itself, or a file URL without host."""
    if not argument.startswith("file:"):
        return argument
    parts = urllib.parse.urlsplit(argument)
    assert parts.netloc in ("", "localhost") and not parts.query and not parts.fragment, \
        f"{argument!r} is not a plain local file URL"
    return urllib.parse.unquote(parts.path, encoding="utf-8", errors="strict")


def assert_opened_folder(call, folder):
    assert len(call) == 1, f"the handler should get one argument, got {call!r}"
    assert local_path_of(call[0]) == folder, f"the handler got {call[0]!r}, which is not {folder!r}"


# --- scenarios -------------------------------------------------------------------------------------------

@scenario
def first_start_warns_then_notice(run):
    """No settings file: the warning first, the notice after it; lines 2 and 3 stay empty at the end."""
    folder = run.folder(settings=None)
    program = run.start(folder)
    box = program.message_box()
    program.assert_message(box, SETTINGS_MISSING)
    assert not run.desktop.windows_named(f"^{NOTICE_TITLE}$", pid=program.pid), \
        "the notice is shown before the warning was answered"
    dismiss(program, box)

    notice = window_titled(run, program, NOTICE_TITLE)
    assert program.no_main_window(), "the main window is shown beside the notice"
    run.desktop.activate(notice)
    run.desktop.key("alt+b")
    wait_gone(run, notice, "閉じる(&B) to close the notice")

    window = program.main_window()
    exit_program(run, program, window)
    assert_settings(folder, settings_bytes(1, on_top=0))


@scenario
def quick_save_names_file_by_clock(run):
    """Alt+K writes HozonData/<date and time>.txt; a second one right after keeps to the naming rule."""
    folder = run.folder()
    program = run.start(folder)
    window = program.main_window()
    text = enter_text(run, window, "memo 1 ", "覚え書き～①　メモ帳")

    before = time.time()
    run.desktop.key("alt+k")
    box = program.message_box()
    after = time.time()
    answer(program, box, QUICK_SAVED, "Return")

    files = quick_save_files(folder)
    assert len(files) == 1, f"one quick save should write one file: {sorted(files)}"
    first = files.pop()
    stamp, counter = split_quick_save_name(first)
    assert counter is None, f"the first quick save into an empty folder got a counter: {first}"
    assert stamp in stamps_between(before, after), \
        f"{first} is not named after the time of the save ({stamps_between(before, after)})"
    assert_text_file(os.path.join(hozon(folder), first), text)
    run.wait_view(window, lambda v: v.caption_ink(QUICK_SAVE_BUTTON) <= DISABLED_INK,
                  "the quick-save button to be disabled after saving")

    # As fast as a person can: change the text (the button waits for a change), save again.
    more = enter_text(run, window, "+")
    run.wait_view(window, lambda v: v.caption_ink(QUICK_SAVE_BUTTON) >= ENABLED_INK,
                  "a change to enable the quick-save button")
    run.desktop.key("alt+k")
    box = program.message_box()
    answer(program, box, QUICK_SAVED, "Return")
    new = quick_save_files(folder) - {first}
    assert len(new) == 1, f"the second quick save should add one file: {sorted(new)}"
    second = new.pop()
    second_stamp, second_counter = split_quick_save_name(second)
    # Within the first one's second the name is taken, and the search starts at 0001 with a fresh stamp;
    # a later second gives a plain name.
    if second_counter is None:
        assert second_stamp > stamp, f"{second} reuses the taken name {first}"
    else:
        assert second_counter == "0001" and second_stamp >= stamp, \
            f"after {first} the second save should be {stamp}0001.txt or later, not {second}"
    print(f"quick saves: {first}, {second}")
    assert_text_file(os.path.join(hozon(folder), second), text + more)
    assert_text_file(os.path.join(hozon(folder), first), text)

    # Saved text: closing asks nothing, and the settings come back as they were read.
    exit_program(run, program, window)
    assert_settings(folder, RETURNING_USER)


@scenario
def quick_save_taken_name_gets_counter(run):
    """With the plain names of the coming minute and a half taken, a quick save appends 0001."""
    folder = run.folder()
    os.mkdir(hozon(folder))
    start = time.time()
    taken = {}
    for stamp in stamps_between(start - 2, start + 90):
        taken[stamp + ".txt"] = f"taken {stamp}\r\n".encode("ascii")
        with open(os.path.join(hozon(folder), stamp + ".txt"), "wb") as out:
            out.write(taken[stamp + ".txt"])

    program = run.start(folder)
    window = program.main_window()
    text = enter_text(run, window, "counter ", "二つ目の保存")
    before = time.time()
    run.desktop.key("alt+k")
    box = program.message_box()
    after = time.time()
    answer(program, box, QUICK_SAVED, "Return")
    assert after < start + 88, "the scenario ran past the names it had taken"

    new = quick_save_files(folder) - set(taken)
    assert len(new) == 1, f"one quick save should add one file: {sorted(new)}"
    name = new.pop()
    stamp, counter = split_quick_save_name(name)
    assert counter == "0001", f"a taken name should give the counter 0001: {name}"
    assert stamp in stamps_between(before, after), f"{name} is not named after the time of the save"
    assert_text_file(os.path.join(hozon(folder), name), text)
    for taken_name, data in taken.items():
        assert read_bytes(os.path.join(hozon(folder), taken_name)) == data, f"{taken_name} was changed"
    exit_program(run, program, window)


# How the window is closed with unsaved text, the answer to "quick save?", and what must follow.
CLOSE_CASES = [
    # (name, how to close, answer key, expectation)
    ("yes", "alt+F4", "alt+y", "saved"),
    ("no", "alt+e", "alt+n", "ended"),
    ("cancel", "close box", "Escape", "kept"),
]


OLD_TIME = 1_000_000_000  # a time stamp that tells the settings file laid out here from one written later


def settings_untouched(folder):
    return os.stat(folder.settings_file).st_mtime_ns == OLD_TIME * 10**9


@scenario
def close_offers_quick_save(run):
    for name, how, key, expectation in CLOSE_CASES:
        folder = run.folder(os.path.join(run.desktop.workdir, f"close-{name}"))
        os.utime(folder.settings_file, (OLD_TIME, OLD_TIME))
        program = run.start(folder)
        window = program.main_window()
        text = enter_text(run, window, f"close {name} ", "閉じる前のメモ")

        if how == "close box":
            click_close_box(run, window)
        else:
            run.desktop.activate(window)
            run.desktop.key(how)
        box = program.message_box()
        answer(program, box, ASK_QUICK_SAVE, key)

        if expectation == "saved":
            saved = next_message_box(program, box)
            answer(program, saved, QUICK_SAVED, "Return")
            assert program.wait_exit() == 0, f"{name}: the program did not end cleanly"
            files = sorted(quick_save_files(folder))
            assert len(files) == 1, f"{name}: one quick save expected, found {files}"
            assert_text_file(os.path.join(hozon(folder), files[0]), text)
            assert not settings_untouched(folder), f"{name}: the settings file was not written"
            assert_settings(folder, RETURNING_USER)
        elif expectation == "ended":
            assert program.wait_exit() == 0, f"{name}: the program did not end cleanly"
            assert not os.path.exists(hozon(folder)), f"{name}: No saved something"
            assert not settings_untouched(folder), f"{name}: the settings file was not written"
            assert_settings(folder, RETURNING_USER)
        else:
            assert program.running(), f"{name}: the program ended although the close was cancelled"
            info = run.desktop.window_info(window.window)
            assert info is not None and info.viewable, f"{name}: the main window is gone"
            assert memo_text(run, window) == text, f"{name}: the text changed"
            assert not os.path.exists(hozon(folder)), f"{name}: cancel saved something"
            assert settings_untouched(folder), f"{name}: a cancelled close wrote the settings file"
            # The window goes on as before: the next close asks again.
            run.desktop.activate(window)
            run.desktop.key("alt+e")
            again = next_message_box(program, box)
            answer(program, again, ASK_QUICK_SAVE, "alt+n")
            assert program.wait_exit() == 0, f"{name}: the program did not end cleanly"
            assert_settings(folder, RETURNING_USER)


@scenario
def save_dialog_writes_and_asks_before_replacing(run):
    folder = run.folder()
    target = os.path.join(run.desktop.workdir, "saved", "memo.txt")
    os.mkdir(os.path.dirname(target))
    program = run.start(folder)
    window = program.main_window()
    text = enter_text(run, window, "dialog save ", "保存ダイアログ～①")

    # Cancelling writes nothing.
    run.desktop.activate(window)
    run.desktop.key("alt+h")
    dialog = dialog_titled(run, program, SAVE_TITLE)
    run.desktop.activate(dialog)
    run.desktop.key("Escape")
    wait_gone(run, dialog, "Escape to cancel the save dialog")
    assert os.listdir(os.path.dirname(target)) == [], "a cancelled save wrote a file"

    run.desktop.activate(window)
    run.desktop.key("alt+h")
    dialog = dialog_titled(run, program, SAVE_TITLE, exclude={dialog.window})
    choose_in_file_dialog(run, program, dialog, target)
    wait_gone(run, dialog, "Enter to accept the save dialog")
    wait_until(lambda: os.path.exists(target), 10, f"{target} to be written")
    assert_text_file(target, text)
    assert program.no_message_box(), "the save with the dialog showed a message"

    # Onto the existing file: the dialog asks; No keeps the file and the dialog, Yes replaces the file.
    more = enter_text(run, window, " 2")
    run.desktop.activate(window)
    run.desktop.key("alt+h")
    dialog = dialog_titled(run, program, SAVE_TITLE, exclude={dialog.window})
    choose_in_file_dialog(run, program, dialog, target)
    question = dialog_titled(run, program, SAVE_TITLE, exclude={dialog.window})
    answer(program, question, ASK_REPLACE, "alt+n")
    info = run.desktop.window_info(dialog.window)
    assert info is not None and info.viewable, "No to the question closed the save dialog"
    assert_text_file(target, text)

    choose_in_file_dialog(run, program, dialog, target)
    question = dialog_titled(run, program, SAVE_TITLE, exclude={dialog.window, question.window})
    answer(program, question, ASK_REPLACE, "alt+y")
    wait_gone(run, dialog, "Yes to replace the file to close the save dialog")
    wait_until(lambda: read_bytes(target) != (text + "\r\n").encode("cp932"), 10, f"{target} to be replaced")
    assert_text_file(target, text + more)

    # The saved text counts as saved: closing asks nothing.
    exit_program(run, program, window)
    assert not os.path.exists(hozon(folder)), "the save with the dialog wrote a quick save"


@scenario
def open_dialog_loads_cp932_text(run):
    folder = run.folder()
    documents = os.path.join(run.desktop.workdir, "documents")
    os.mkdir(documents)
    first_text = "一行目 メモ～①\r\n二行目 abc 半角ｶﾅ\r\n"
    second_text = "別のファイル\r\n"
    first = os.path.join(documents, "first.txt")
    second = os.path.join(documents, "second.txt")
    for path, content in ((first, first_text), (second, second_text)):
        with open(path, "wb") as out:
            out.write(content.encode("cp932"))

    program = run.start(folder)
    window = program.main_window()
    # An empty text box: no question, the dialog at once.
    run.desktop.activate(window)
    run.desktop.key("alt+o")
    dialog = dialog_titled(run, program, OPEN_TITLE)
    choose_in_file_dialog(run, program, dialog, first)
    wait_gone(run, dialog, "Enter to accept the open dialog")
    # The line break that ends the file is the one a save adds: it is not part of the memo.
    shown = memo_text(run, window)
    assert shown == first_text[:-2].replace("\r\n", "\n"), f"the text box shows {shown!r}, not {first_text!r}"
    # The screen shows it too: the first two lines, read from the top of the text box.
    view = run.view(window)
    reading = read_block(view.image.crop(0, 0, view.image.width, 80), scale=2)
    assert any(word in reading for word in ("一行目", "二行目", "メモ")), f"OCR read {reading!r} in the text"

    # Text shown: the question first; No leaves it, Yes goes on to the dialog.
    run.desktop.activate(window)
    run.desktop.key("alt+o")
    box = program.message_box()
    answer(program, box, ASK_DISCARD, "alt+n")
    round_trip(run, program, window, "No to the question before opening")
    assert not run.desktop.windows_named(f"^{OPEN_TITLE}$", pid=program.pid), "No still showed the dialog"
    assert memo_text(run, window) == first_text[:-2].replace("\r\n", "\n"), "No changed the text"

    run.desktop.activate(window)
    run.desktop.key("alt+o")
    again = next_message_box(program, box)
    answer(program, again, ASK_DISCARD, "alt+y")
    dialog = dialog_titled(run, program, OPEN_TITLE, exclude={dialog.window})
    choose_in_file_dialog(run, program, dialog, second)
    wait_gone(run, dialog, "Enter to accept the open dialog")
    wait_until(lambda: memo_text(run, window) == second_text[:-2], 10,
               "the second file's text to replace the first")

    # A loaded text was never saved: closing asks.
    run.desktop.activate(window)
    run.desktop.key("alt+e")
    box = next_message_box(program, again)
    answer(program, box, ASK_QUICK_SAVE, "alt+n")
    assert program.wait_exit() == 0, "the program did not end cleanly"
    assert not os.path.exists(hozon(folder)), "No to the quick save saved something"


@scenario
def data_folder_opens_in_handler(run):
    handler = HandlerStandIn(run)
    folder = run.folder()
    program = run.start(folder)
    window = program.main_window()

    # Missing: asked first; No creates and opens nothing.
    run.desktop.activate(window)
    run.desktop.key("alt+f")
    box = program.message_box()
    answer(program, box, ASK_CREATE_FOLDER, "alt+n")
    settled(run, window)
    assert not os.path.exists(hozon(folder)), "No created HozonData"
    assert handler.calls() == [], f"No opened something: {handler.calls()}"

    # Yes creates it and hands it to the desktop.
    run.desktop.activate(window)
    run.desktop.key("alt+f")
    box = next_message_box(program, box)
    answer(program, box, ASK_CREATE_FOLDER, "alt+y")
    calls = handler.wait_calls(1)
    assert os.path.isdir(hozon(folder)), "Yes did not create HozonData"
    assert_opened_folder(calls[0], hozon(folder))

    # Present: no question, opened at once.
    run.desktop.activate(window)
    run.desktop.key("alt+f")
    calls = handler.wait_calls(2)
    assert program.no_message_box(), "a question was asked although HozonData exists"
    assert_opened_folder(calls[1], hozon(folder))
    settled(run, window)
    assert len(handler.calls()) == 2, f"one press opened the folder more than once: {handler.calls()}"
    exit_program(run, program, window)


@scenario
def data_folder_with_shell_characters(run):
    """A program folder named with spaces, quotes, $(...) and Japanese: the quick save lands there and the
    handler gets its HozonData as one argument, with nothing run by a shell."""
    handler = HandlerStandIn(run)
    marker = os.path.join(run.desktop.workdir, "shell-ran")
    name = f"my \"memo\" 'pad' $(touch {marker}) `touch {marker}` ; メモ帳"
    folder = run.folder(os.path.join(run.desktop.workdir, name))
    program = run.start(folder)
    window = program.main_window()

    text = enter_text(run, window, "odd folder ", "変なフォルダ")
    run.desktop.key("alt+k")
    box = program.message_box()
    answer(program, box, QUICK_SAVED, "Return")
    files = sorted(quick_save_files(folder))
    assert len(files) == 1, f"the quick save should write one file into {hozon(folder)!r}: {files}"
    assert_text_file(os.path.join(hozon(folder), files[0]), text)

    run.desktop.activate(window)
    run.desktop.key("alt+f")
    calls = handler.wait_calls(1)
    assert program.no_message_box(), "a message box came up for the data folder"
    assert_opened_folder(calls[0], hozon(folder))
    print("the handler got:", calls[0])
    assert not os.path.exists(marker), "a shell ran a command taken from the folder's name"
    # Quick save and Alt+F leave nothing else in the program folder or beside it.
    assert folder.entries() == sorted(["HozonData", os.path.basename(folder.program), "fennelpad.txt"]), \
        f"unexpected entries in the program folder: {folder.entries()}"

    run.desktop.activate(window)
    run.desktop.key("alt+e")
    assert program.wait_exit() == 0, "the program did not end cleanly"
    assert not os.path.exists(marker), "a shell ran a command taken from the folder's name"
