#!/usr/bin/env python3
"""fennelpad.exe under Wine, driven as a person would: it starts into Wine's notification area, a click
on the icon brings the window back, its buttons are white with black captions (grey while disabled), a
click on 常に手前(&T) puts the window on top at once and the next takes it back, letters typed then are
text in the memo (an access key needs Alt), typed Japanese text is quick-saved in code page
932 with CR LF, the quick save's box gives the keyboard back to the memo, closing with unsaved text asks "簡単保存しますか？", and the
settings file written at the end is what the Linux build writes for the same session. Started again, it is
in the middle of that question when the session ends (wineboot --end-session): the memo is quick-saved
without a word and the program ends at once. Typed text that no save has written sits in a recovery copy
beside the program once the typing pauses; after the process is ended by TerminateProcess, the next start
has it in the memo, with the keyboard. A first start shows the notice window with all three
sentences of its advertising text on screen. At 192 dpi, a click on the icon still brings the window back.
A second start that names a file hands it to the first, which shows it; one that names none, while the
first stays on top, says 「fennelpadはすでに起動しています。」 in a box above every window, in front.
After Explorer starts again (its "TaskbarCreated"), the program that sits in the tray puts its icon back,
and a click on it brings the window. A window that grows by 200 pixels shows its buttons whole at their new
place. At 120 dpi the notice window shows every line of each of its labels. An ordinary user (when
scripts/test-windows.sh names one) starts the program from a folder that user may only read: the quick save
and the settings go into the user's application-data folders.

Runs in the environment scripts/test-windows.sh sets up (DISPLAY, WINEPREFIX, LANG=ja_JP.UTF-8, no window
manager). Usage: scenario.py FENNELPAD_EXE DIALOG_PROBE_EXE WORK_FOLDER (window_probe.exe lies beside
dialog_probe.exe)
"""
import contextlib
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from image import Image  # noqa: E402
from ocr import read_block, reads_like  # noqa: E402

EXE, PROBE, WORK = (os.path.abspath(argument) for argument in sys.argv[1:4])
WINDOW_PROBE = os.path.join(os.path.dirname(PROBE), "window_probe.exe")
WINE = shutil.which("wine64") or shutil.which("wine") or "/usr/lib/wine/wine64"
# An ordinary user with a Wine prefix of their own, which scripts/test-windows.sh makes: a phase runs the
# program and the probes as that user (in that user's Wine session) while AS_USER holds the command's start.
USER = os.environ.get("FENNELPAD_E2E_USER")
USER_PREFIX = os.environ.get("FENNELPAD_E2E_USER_PREFIX")
AS_USER = []


def wine(*args):
    return [*AS_USER, WINE, *args]
MB_OK, IDNO = 1, 7
WS_EX_TOPMOST = 0x8
TEXT_BOX_CLASS = "richedit50w"  # the memo is a rich edit control (MSFTEDIT_CLASS), its class read in lower case

# Whole pixels at 96 DPI and above the minimum size: the layout keeps them, so both builds write them back.
SETTINGS_IN = b"1\r\n10500\r\n6600\r\n0\r\n"
SETTINGS_OUT = b"1\r\n10500\r\n6600\r\n0\r\n"
# "r" and "e" are the access keys of リセット(&R) and 終了(&E): typed after a click on a button, they are text.
TYPED_LINES = ["メモ日本語テスト", "abc re"]
MEMO = "\r\n".join(TYPED_LINES)
SESSION_MEMO = "session end memo"
# ♡ has no code in code page 932: the copy, like the save, holds it in UTF-8.
RECOVERY_LINES = ["復元メモ♡", "abc"]
RECOVERY_MEMO = "\r\n".join(RECOVERY_LINES)
RECOVERY_COPY = "fennelpad.recovery.txt"
# The notice is due at this start; and a window that fits a screen at 192 dpi (1280 pixels are 9600 twips).
SETTINGS_NOTICE_DUE = b"0\r\n10305\r\n6000\r\n0\r\n"
SETTINGS_SMALL = b"1\r\n6000\r\n4500\r\n0\r\n"
# Always on top (the fourth line).
SETTINGS_ON_TOP = b"1\r\n10500\r\n6600\r\n1\r\n"
ALREADY_RUNNING = "fennelpadはすでに起動しています。"
ADVERT_SENTENCES = ["ポイント貯めてお小遣いをゲットできます。",
                    "知らない人は少しだけ驚くかも知れませんが割りとバカにならないんですね。",
                    "よろしかたらご覧になって下さい。"]


def log(message):
    print(f"e2e-windows: {message}", flush=True)


def xdotool(*args, check=True):
    result = subprocess.run(["xdotool", *args], capture_output=True, text=True)
    if check and result.returncode != 0:
        raise RuntimeError(f"xdotool {' '.join(args)}: {result.stderr.strip()}")
    return result.stdout.strip()


def wait_for(what, probe, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(0.2)
    raise RuntimeError(f"timed out waiting for {what}")


def visible_window(name):
    found = xdotool("search", "--onlyvisible", "--name", name, check=False).split()
    return found[0] if found else None


def geometry(window):
    values = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).splitlines())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def screen():
    data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], capture_output=True, check=True).stdout
    return Image.from_ppm(data)


class Probed:
    """A top-level window as window_probe.exe reads it: its extended style and rectangle, and its children."""

    def __init__(self, lines):
        self.children = []
        self.focus = None
        for line in lines:
            kind, rest = line.split(" ", 1)
            if kind == "focus":
                self.focus = rest
            elif kind == "window":
                style, *rect = rest.split(" ")
                self.ex_style = int(style, 16)
                self.rect = tuple(int(v) for v in rect)
            elif kind == "child":
                cls, enabled, left, top, right, bottom, *text = rest.split(" ", 6)
                self.children.append({"class": cls, "enabled": enabled == "1",
                                      "rect": (int(left), int(top), int(right), int(bottom)),
                                      "text": text[0] if text else ""})

    def memo(self):
        """What the text box holds, line breaks read as spaces."""
        found = [c for c in self.children if c["class"].lower() == TEXT_BOX_CLASS]
        if len(found) != 1:
            raise RuntimeError(f"not one text box among {[c['class'] for c in self.children]}")
        return found[0]["text"]

    def child(self, text):
        found = [c for c in self.children if c["text"] == text]
        if not found:
            raise RuntimeError(f"no control reads {text!r}: {[c['text'] for c in self.children]}")
        return found[0]


def probe_window(title):
    result = subprocess.run(wine(WINDOW_PROBE, title), capture_output=True)
    if result.returncode != 0:
        return None
    return Probed(result.stdout.decode("utf-8").splitlines())


def click_at(rect):
    left, top, right, bottom = rect
    xdotool("mousemove", str((left + right) // 2), str((top + bottom) // 2))
    xdotool("click", "1")


def screenshot(name):
    target = os.path.join(WORK, f"{name}.png")
    subprocess.run(["import", "-window", "root", target], capture_output=True)
    return target


def answer_placed_box(button, timeout_ms=30000):
    """The next message box titled fennelpad, answered with `button`: its text, its extended style and whether
    it was the window in front."""
    result = subprocess.run(wine(PROBE, "fennelpad", str(button), str(timeout_ms)), capture_output=True)
    if result.returncode != 0:
        raise RuntimeError(f"no message box appeared (probe status {result.returncode})")
    text, placement = result.stdout.decode("utf-8").rstrip("\n").rsplit("\n", 1)
    _, style, foreground = placement.split(" ")
    return text.strip(), int(style, 16), foreground == "1"


def answer_box(button, timeout_ms=30000):
    """The text of the next message box titled fennelpad, which is then answered with `button`."""
    return answer_placed_box(button, timeout_ms)[0]


def popups():
    """The other visible top-level windows of the program that shows the main window (its boxes and
    dialogs), as (class, title)."""
    result = subprocess.run(wine(WINDOW_PROBE, "--popups", "fennelpad"), capture_output=True)
    if result.returncode != 0:
        raise RuntimeError(f"the program's windows cannot be read (probe status {result.returncode})")
    lines = [line.split(" ", 4) for line in result.stdout.decode("utf-8").splitlines() if line]
    return [(fields[1], fields[4] if len(fields) > 4 else "") for fields in lines]


def assert_no_button_pressed(program, after):
    """The letters just typed pressed no button: the program runs, shows no box or dialog, and the memo
    keeps the keyboard."""
    if program.poll() is not None:
        raise RuntimeError(f"typing {after} ended the program")
    # A button's tool tip may be up where the pointer rests; a box or a file dialog would not be.
    shown = [window for window in popups() if window[0] == "#32770"]
    if shown:
        raise RuntimeError(f"typing {after} opened {shown}")
    if not memo_has_keyboard():
        raise RuntimeError(f"typing {after} took the keyboard from the memo")


def start(app, log_name):
    output = open(os.path.join(WORK, log_name), "wb")
    program = subprocess.Popen(wine(os.path.join(app, "fennelpad.exe")), cwd=app, stdout=output, stderr=output)
    program.log = output
    return program


def icon_in_first_slot(tray):
    """Whether an icon is drawn in the first slot of Wine's notification area, under its caption."""
    x, y, width, height = geometry(tray)
    shot = screen()
    slot = shot.crop(x, y + height - 20, 24, 20)
    background = shot.pixel(x + width - 2, y + height - 2)
    return any(slot.pixel(i, j) != background for j in range(slot.height) for i in range(slot.width))


def clear_tray():
    """A program that was killed leaves its icon in Wine's notification area until the pointer passes over
    it; the next program's icon would sit beside it, where a click does not reach it."""
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        tray = visible_window("^Wine System Tray$")
        if not tray or not icon_in_first_slot(tray):
            return
        x, y, width, height = geometry(tray)
        xdotool("mousemove", str(x + 12), str(y + height - 11))
        xdotool("mousemove", str(x + width + 40), str(y + height + 40))
        time.sleep(0.2)
    raise RuntimeError("the killed program's icon stays in the notification area")


def stop(program, owns_tray_icon=True):
    """Ends the program if it still runs, and its icon with it unless another program's icon is the one in
    the notification area; Wine's module errors in its log fail the phase."""
    if program.poll() is None:
        if AS_USER:
            # The user's Wine session goes with everything in it; runuser then returns.
            subprocess.run([*AS_USER, "wineserver", "-k"], capture_output=True)
        program.kill()
        program.wait()
        if owns_tray_icon:
            clear_tray()
    program.log.close()
    with open(program.log.name, "rb") as f:
        errors = [line for line in f.read().decode("utf-8", "replace").splitlines() if "err:module" in line]
    if errors:
        raise RuntimeError("Wine could not load a module: " + "; ".join(errors))


def app_folder(name, settings):
    app = os.path.join(WORK, name)
    os.makedirs(app)
    shutil.copy(EXE, os.path.join(app, "fennelpad.exe"))
    with open(os.path.join(app, "fennelpad.txt"), "wb") as f:
        f.write(settings)
    return app


def read_only_app_folder(name):
    """A program folder that root owns and the ordinary user may only read."""
    app = app_folder(name, SETTINGS_IN)
    for entry in os.listdir(app):
        os.chmod(os.path.join(app, entry), 0o755 if entry.endswith(".exe") else 0o644)
    os.chmod(app, 0o755)
    return app


@contextlib.contextmanager
def as_ordinary_user():
    """The program and the probes run as the ordinary user, in that user's own Wine session."""
    environment = [f"{name}={os.environ[name]}" for name in ("DISPLAY", "LANG", "LC_ALL", "WINEDEBUG",
                                                             "WINEDLLOVERRIDES") if name in os.environ]
    AS_USER[:] = ["runuser", "-u", USER, "--", "env", f"WINEPREFIX={USER_PREFIX}", "WINEARCH=win64",
                  *environment]
    for kind in ("Local", "Roaming"):
        shutil.rmtree(os.path.join(USER_PREFIX, "drive_c", "users", USER, "AppData", kind, "fennelpad"), True)
    try:
        yield
    finally:
        subprocess.run([*AS_USER, "wineserver", "-k"], capture_output=True)
        AS_USER[:] = []


class RegistryValue:
    """A value in Wine's registry for one phase, which each program reads at its start, put back afterwards:
    the screen's DPI (LogPixels) or the visual style (ThemeActive)."""

    def __init__(self, key, name, kind, data):
        self.key, self.name, self.kind, self.data = key, name, kind, data

    def __enter__(self):
        query = subprocess.run([WINE, "reg", "query", self.key, "/v", self.name], capture_output=True)
        found = re.search(rb"\b" + self.name.encode() + rb"\s+(REG_\w+)\s+(\S*)", query.stdout)
        self.before = None
        if found:
            kind, data = found.group(1).decode(), found.group(2).decode()
            self.before = (kind, str(int(data, 16)) if kind == "REG_DWORD" else data)
        self.put((self.kind, self.data))
        return self

    def __exit__(self, *_):
        self.put(self.before)

    def put(self, value):
        if value is None:
            command = ["reg", "delete", self.key, "/v", self.name, "/f"]
        else:
            command = ["reg", "add", self.key, "/v", self.name, "/t", value[0], "/d", value[1], "/f"]
        subprocess.run([WINE, *command], capture_output=True)


def screen_dpi(dpi):
    return RegistryValue(r"HKCU\Control Panel\Desktop", "LogPixels", "REG_DWORD", str(dpi))


def no_visual_style():
    return RegistryValue(r"HKCU\Software\Microsoft\Windows\CurrentVersion\ThemeManager", "ThemeActive",
                         "REG_SZ", "0")


def main():
    app = app_folder("app", SETTINGS_IN)
    phases = ((app, run, "fennelpad.log", None), (app, session_end, "fennelpad-session-end.log", None),
              (app_folder("recovery", SETTINGS_IN), recovery_after_kill, "fennelpad-recovery.log", None),
              (app_folder("notice", SETTINGS_NOTICE_DUE), notice, "fennelpad-notice.log", None),
              (app_folder("notice120", SETTINGS_NOTICE_DUE), notice_at_120_dpi, "fennelpad-notice-120dpi.log",
               lambda: screen_dpi(120)),
              (app_folder("classic", SETTINGS_IN), classic_look, "fennelpad-classic.log", no_visual_style),
              (app_folder("grow", SETTINGS_IN), window_grows, "fennelpad-grow.log", None),
              (app_folder("dpi192", SETTINGS_SMALL), tray_at_192_dpi, "fennelpad-192dpi.log",
               lambda: screen_dpi(192)),
              (app_folder("explorer", SETTINGS_IN), tray_icon_after_explorer_restart, "fennelpad-explorer.log",
               None),
              (app_folder("hand-over", SETTINGS_IN), second_start_with_a_file, "fennelpad-hand-over.log", None),
              (app_folder("second-start", SETTINGS_ON_TOP), second_start_on_top, "fennelpad-second-start.log",
               None))
    # FENNELPAD_E2E_PHASES="run notice" runs only the phases of those names, while one is being worked on.
    chosen = os.environ.get("FENNELPAD_E2E_PHASES", "").split()
    if USER:
        phases += ((read_only_app_folder("read-only"), read_only_program_folder, "fennelpad-read-only.log",
                    as_ordinary_user),)
    for folder, phase, log_name, setting in phases:
        if chosen and phase.__name__ not in chosen:
            continue
        with setting() if setting else contextlib.nullcontext():
            program = start(folder, log_name)
            try:
                phase(folder, program)
            except Exception:
                log(f"failed; screenshot {screenshot('failure')}")
                raise
            finally:
                stop(program)


def restore_from_tray(program, size=(700, 440)):
    """Waits for the start into the notification area, then clicks the icon; the window's geometry."""
    tray = wait_for("Wine's notification area", lambda: visible_window("^Wine System Tray$"))
    # Start-up ends once the icon is in and the program has handled everything before a message sent to it:
    # the window it hid is never shown meanwhile.
    wait_for("the program's icon in the notification area",
             lambda: icon_in_first_slot(tray) or program.poll() is not None, 30)
    answered = subprocess.run(wine(WINDOW_PROBE, "--answered", "fennelpad"), capture_output=True).returncode
    if program.poll() is None and answered != 0:
        raise RuntimeError(f"fennelpad.exe did not answer a message after its start (probe status {answered})")
    if program.poll() is not None:
        raise RuntimeError(f"fennelpad.exe ended at start with status {program.returncode}")
    if visible_window("^fennelpad$"):
        raise RuntimeError("the main window is visible although start-up ends in the tray")
    log("started into the notification area")

    # The icons sit in a row under the tray window's caption; ours is the first.
    x, y, _, height = geometry(tray)
    xdotool("mousemove", str(x + 12), str(y + height - 11))
    xdotool("click", "1")
    window = wait_for("the main window after the click on the icon", lambda: visible_window("^fennelpad$"), 20)
    wx, wy, ww, wh = geometry(window)
    log(f"a click on the icon restored the window at {wx},{wy} {ww}x{wh}")
    if size and (ww, wh) != size:
        raise RuntimeError(f"the window is {ww}x{wh}, not the {size[0]}x{size[1]} of the settings file")
    return wx, wy, ww, wh


# The buttons' row is 8 pixels above the client area's bottom; the quick-save button is the second from the
# right (Command1 81 px, Command2 89 px wide, 8 px from the client's right edge), the exit button the first.
BORDER = 4


def click_button(wx, wy, ww, wh, from_right):
    xdotool("mousemove", str(wx + ww - BORDER - 8 - from_right), str(wy + wh - BORDER - 8 - 16))
    xdotool("click", "1")


def memo_has_keyboard():
    window = probe_window("fennelpad")
    return window is not None and (window.focus or "").lower() == TEXT_BOX_CLASS


def click_text_box(wx, wy):
    """Clicks into the memo and waits until it has the keyboard."""
    xdotool("mousemove", str(wx + 80), str(wy + 80))
    xdotool("click", "1")
    wait_for("the text box to have the keyboard after a click into it", memo_has_keyboard, 10)


def memo_holds(text):
    """Whether the text box holds the text, as window_probe.exe reads it: CR and LF each a space."""
    window = probe_window("fennelpad")
    return window is not None and window.memo() == text.replace("\r", " ").replace("\n", " ")


def type_into_memo(lines):
    """Types the lines into the empty memo as the keyboard does and waits until the text box holds them."""
    for i, line in enumerate(lines):
        if i:
            xdotool("key", "Return")
        xdotool("type", "--delay", "60", line)
    expected = "\r\n".join(lines)
    wait_for(f"the text box to hold {expected!r}", lambda: memo_holds(expected), 20)


def button_looks(shot, button):
    """Whether a button's face is white with a black caption (grey while disabled), and what it shows."""
    left, top, right, bottom = button["rect"]
    face = shot.crop(left + 5, top + 5, right - left - 10, bottom - top - 10)
    lights = face.luminances()
    others = sum(1 for i, light in enumerate(lights)
                 if light >= 200 and face.rgb[3 * i:3 * i + 3] != b"\xff\xff\xff")
    darkest = min(lights)
    fine = others == 0 and (darkest < 40 if button["enabled"] else 60 <= darkest < 200)
    return fine, f"{button['text']}: {others} pixels neither white nor ink, darkest ink {darkest}"


def check_buttons():
    window = wait_for("the main window's controls", lambda: probe_window("fennelpad"), 10)
    buttons = [c for c in window.children if c["class"].lower() == "button"]
    if not any(b["enabled"] for b in buttons) or all(b["enabled"] for b in buttons):
        raise RuntimeError("expected enabled and disabled buttons at the start")
    seen = []

    def all_fine():
        shot = screen()
        seen[:] = [button_looks(shot, b) for b in buttons]
        return all(fine for fine, _ in seen)
    try:
        wait_for("white buttons", all_fine, 10)
    except RuntimeError:
        raise RuntimeError("the buttons do not look right: " + "; ".join(what for _, what in seen))
    log("the buttons are white, their captions black, grey while disabled")


def check_stay_on_top():
    for caption, topmost, next_caption in (("常に手前(&T)", True, "手前解除(&T)"),
                                           ("手前解除(&T)", False, "常に手前(&T)")):
        click_at(probe_window("fennelpad").child(caption)["rect"])

        def changed():
            window = probe_window("fennelpad")
            return window and bool(window.ex_style & WS_EX_TOPMOST) == topmost and \
                any(c["text"] == next_caption for c in window.children)
        wait_for(f"the window {'on top' if topmost else 'back among the others'} after the click on {caption}",
                 changed, 5)
        log(f"a click on {caption} {'put the window on top' if topmost else 'took it back'} at once")


def run(app, program):
    wx, wy, ww, wh = restore_from_tray(program)
    check_buttons()
    check_stay_on_top()

    # The clicked button has the keyboard: what is typed there is text, which the memo takes with the
    # keyboard. xdotool maps each character without a key of its own onto a spare key; the first such key
    # press after the first mapping can be lost: one goes into the memo and is taken back.
    xdotool("type", "--delay", "60", "ア")
    xdotool("key", "BackSpace")
    wait_for("the memo to be empty again", lambda: memo_holds(""), 10)
    # Typing as the keyboard does, access keys' letters without Alt included: they press no button.
    type_into_memo(TYPED_LINES)
    assert_no_button_pressed(program, "after a click on a button")
    log("letters typed after a click on a button went into the memo, access keys' letters included, and "
        "pressed no button")

    click_button(wx, wy, ww, wh, 81 + 44)
    saved_text = answer_box(MB_OK)
    if saved_text != "日付と時間、分、秒のファイル名で簡単保存しました。":
        raise RuntimeError(f"the quick save answered {saved_text!r}")
    hozon = os.path.join(app, "HozonData")
    files = wait_for("the quick-save file", lambda: os.listdir(hozon) if os.path.isdir(hozon) else None, 10)
    if len(files) != 1 or not re.fullmatch(r"\d{4}-\d{2}-\d{2}-\d{2}-\d{2}-\d{2}\.txt", files[0]):
        raise RuntimeError(f"HozonData holds {files}")
    with open(os.path.join(hozon, files[0]), "rb") as f:
        written = f.read()
    expected = MEMO.encode("cp932") + b"\r\n"
    if written != expected:
        raise RuntimeError(f"the quick save wrote {written!r}, not {expected!r}")
    log(f"quick save wrote HozonData/{files[0]} in code page 932 with CR LF")

    # The box gave the keyboard back to the memo: "e" of 終了(&E) and "o" of 開く(&O) are more text.
    xdotool("type", "--delay", "60", "eo")
    wait_for("the letters typed after the quick save's box in the memo", lambda: memo_holds(MEMO + "eo"), 20)
    assert_no_button_pressed(program, "after the quick save's box")
    log("letters typed after the quick save's box went into the memo and pressed no button")

    # The exit button with that unsaved text: a quick save is offered; the answer is No.
    click_button(wx, wy, ww, wh, 40)
    question = answer_box(IDNO)
    if question != "簡単保存しますか？":
        raise RuntimeError(f"closing asked {question!r}")
    log("closing with unsaved text asked 簡単保存しますか？")
    status = program.wait(timeout=30)
    log(f"the program ended with status {status}")
    if len(os.listdir(hozon)) != 1:
        raise RuntimeError("answering No saved nevertheless")
    with open(os.path.join(app, "fennelpad.txt"), "rb") as f:
        settings = f.read()
    if settings != SETTINGS_OUT:
        raise RuntimeError(f"the settings file holds {settings!r}, not {SETTINGS_OUT!r}")
    log("the settings file is what the Linux build writes for this session")


def session_end(app, program):
    wx, wy, ww, wh = restore_from_tray(program)
    click_text_box(wx, wy)
    type_into_memo([SESSION_MEMO])
    click_button(wx, wy, ww, wh, 40)
    question = answer_box(0)  # seen, left open
    if question != "簡単保存しますか？":
        raise RuntimeError(f"closing asked {question!r}")
    hozon = os.path.join(app, "HozonData")
    before = set(os.listdir(hozon))
    log("the session ends while the program asks 簡単保存しますか？")
    ender = subprocess.run([WINE, "wineboot", "--end-session"], capture_output=True, timeout=120)
    status = program.wait(timeout=30)
    log(f"the program ended with status {status} (wineboot: {ender.returncode})")
    if status != 0:
        raise RuntimeError(f"the program ended with status {status}")
    added = sorted(set(os.listdir(hozon)) - before)
    if len(added) != 1:
        raise RuntimeError(f"the session end quick-saved {added}")
    with open(os.path.join(hozon, added[0]), "rb") as f:
        written = f.read()
    if written != SESSION_MEMO.encode("cp932") + b"\r\n":
        raise RuntimeError(f"the session end saved {written!r}")
    log(f"the session end quick-saved HozonData/{added[0]} without asking")


def recovery_after_kill(app, program):
    """Typed text, not saved, is in the recovery copy beside the program once the typing pauses; the process
    ended from outside by TerminateProcess (taskkill /F) keeps it, and the next start has it in the memo."""
    wx, wy, ww, wh = restore_from_tray(program)
    # The window came back with the memo ready for keys, without a click into it.
    wait_for("the memo to have the keyboard once the window is back", memo_has_keyboard, 10)
    # The first key press after xdotool maps a character without a key of its own can be lost: one goes
    # into the memo and is taken back.
    xdotool("type", "--delay", "60", "ア")
    xdotool("key", "BackSpace")
    wait_for("the memo to be empty again", lambda: memo_holds(""), 10)
    type_into_memo(RECOVERY_LINES)

    copy = os.path.join(app, RECOVERY_COPY)
    expected = b"\xef\xbb\xbf" + RECOVERY_MEMO.encode("utf-8") + b"\r\n"

    def copy_holds_memo():
        with contextlib.suppress(OSError):
            with open(copy, "rb") as f:
                return f.read() == expected
        return False
    wait_for("the recovery copy of the typed memo beside the program", copy_holds_memo, 30)
    beside = sorted(os.listdir(app))
    if beside != sorted(["fennelpad.exe", "fennelpad.txt", RECOVERY_COPY]):
        raise RuntimeError(f"beside the program: {beside}")
    log(f"the recovery copy {RECOVERY_COPY} holds the memo in UTF-8 behind its mark, with CR LF")

    # taskkill /F ends the process with TerminateProcess: no close runs, nothing is asked or removed.
    killer = subprocess.run([WINE, "taskkill", "/F", "/IM", "fennelpad.exe"], capture_output=True, timeout=60)
    if killer.returncode != 0:
        raise RuntimeError(f"taskkill /F failed ({killer.returncode}): {killer.stdout!r} {killer.stderr!r}")
    status = program.wait(timeout=30)
    log(f"TerminateProcess ended the program (status {status})")
    clear_tray()
    if not copy_holds_memo():
        raise RuntimeError("the recovery copy did not outlive the process")

    again = start(app, "fennelpad-recovery-again.log")
    try:
        wx, wy, ww, wh = restore_from_tray(again)
        wait_for(f"the memo to hold {RECOVERY_MEMO!r} again", lambda: memo_holds(RECOVERY_MEMO), 10)
        wait_for("the memo to have the keyboard", memo_has_keyboard, 10)
        log("started again, the memo holds what was typed before the kill, and has the keyboard")

        # It is unsaved text: a quick save writes it, every character, and the copy goes.
        click_button(wx, wy, ww, wh, 81 + 44)
        saved_text = answer_box(MB_OK)
        if saved_text != "日付と時間、分、秒のファイル名で簡単保存しました。":
            raise RuntimeError(f"the quick save answered {saved_text!r}")
        hozon = os.path.join(app, "HozonData")
        files = wait_for("the quick-save file", lambda: os.listdir(hozon) if os.path.isdir(hozon) else None, 10)
        with open(os.path.join(hozon, files[0]), "rb") as f:
            written = f.read()
        if len(files) != 1 or written != expected:
            raise RuntimeError(f"HozonData holds {files}, the first {written!r}, not {expected!r}")
        wait_for("the recovery copy to go after the quick save", lambda: not os.path.exists(copy), 10)
        log(f"quick save wrote HozonData/{files[0]} in UTF-8 and the recovery copy went")

        click_button(wx, wy, ww, wh, 40)
        status = again.wait(timeout=30)
        if status != 0:
            raise RuntimeError(f"the exit button ended the program with status {status}")
        if os.path.exists(copy):
            raise RuntimeError("a recovery copy is left after the saved memo's exit")
        log("the exit button ended the saved memo's program without a question")
    finally:
        stop(again)


def read_only_program_folder(app, program):
    """An ordinary user starts the program from a folder that user may only read: it starts without a word,
    a quick save goes into HozonData in the local application-data folder and the settings into the roaming
    one, each under fennelpad, and the program's folder stays as it was."""
    users = os.path.join(USER_PREFIX, "drive_c", "users", USER, "AppData")
    hozon = os.path.join(users, "Local", "fennelpad", "HozonData")
    settings = os.path.join(users, "Roaming", "fennelpad", "fennelpad.txt")
    before = {entry: open(os.path.join(app, entry), "rb").read() for entry in os.listdir(app)}
    # A warning at start would be a visible box captioned fennelpad, which restoring from the tray refuses.
    wx, wy, ww, wh = restore_from_tray(program, size=None)
    log("started from a read-only program folder as an ordinary user without a warning")
    wait_for("the memo to have the keyboard once the window is back", memo_has_keyboard, 10)
    type_into_memo([SESSION_MEMO])
    click_button(wx, wy, ww, wh, 81 + 44)
    saved_text = answer_box(MB_OK)
    if saved_text != "日付と時間、分、秒のファイル名で簡単保存しました。":
        raise RuntimeError(f"the quick save answered {saved_text!r}")
    files = wait_for("the quick-save file in the user's HozonData",
                     lambda: os.listdir(hozon) if os.path.isdir(hozon) else None, 10)
    with open(os.path.join(hozon, files[0]), "rb") as f:
        written = f.read()
    if len(files) != 1 or written != SESSION_MEMO.encode("cp932") + b"\r\n":
        raise RuntimeError(f"the user's HozonData holds {files}, the first {written!r}")
    log(f"quick save wrote AppData\\Local\\fennelpad\\HozonData\\{files[0]}")
    click_button(wx, wy, ww, wh, 40)
    status = program.wait(timeout=30)
    if status != 0:
        raise RuntimeError(f"the exit button ended the program with status {status}")
    if not os.path.isfile(settings):
        raise RuntimeError("no settings file in AppData\\Roaming\\fennelpad at exit")
    log("the settings went into AppData\\Roaming\\fennelpad\\fennelpad.txt at exit")
    after = {entry: open(os.path.join(app, entry), "rb").read() for entry in os.listdir(app)}
    if after != before:
        raise RuntimeError(f"the program's folder changed: {sorted(after)}")
    log("the program's folder is as it was")


def second_start_with_a_file(app, program):
    """While the program sits in the tray, a second start names a file (relative to its own folder): it
    hands the file over and ends at once without a word, and the first brings its window back with the
    file in the memo."""
    tray = wait_for("Wine's notification area", lambda: visible_window("^Wine System Tray$"))
    wait_for("the program's icon in the notification area", lambda: icon_in_first_slot(tray), 30)
    if subprocess.run(wine(WINDOW_PROBE, "--answered", "fennelpad"), capture_output=True).returncode != 0:
        raise RuntimeError("fennelpad.exe did not answer a message after its start")
    memos = os.path.join(WORK, "memos")
    os.makedirs(memos, exist_ok=True)
    with open(os.path.join(memos, "渡すメモ.txt"), "wb") as f:
        f.write(MEMO.encode("cp932"))
    second = subprocess.run(wine(os.path.join(app, "fennelpad.exe"), "渡すメモ.txt"), cwd=memos,
                            capture_output=True, timeout=60)
    if second.returncode != 0:
        raise RuntimeError(f"the second start ended with status {second.returncode}")
    if program.poll() is not None:
        raise RuntimeError("the first instance ended")
    wait_for("the first instance's window back with the file", lambda: visible_window("^fennelpad$"), 20)
    wait_for(f"the memo to hold the handed file {MEMO!r}", lambda: memo_holds(MEMO), 20)
    log("a second start handed its file over and ended; the first shows it in the memo")


def tray_icon_after_explorer_restart(app, program):
    """Explorer that starts again shows none of the icons it had and tells every window "TaskbarCreated": the
    program, hidden in the tray, puts its icon back, and a click on it brings the window."""
    tray = wait_for("Wine's notification area", lambda: visible_window("^Wine System Tray$"))
    wait_for("the program's icon in the notification area", lambda: icon_in_first_slot(tray), 30)
    if subprocess.run(wine(WINDOW_PROBE, "--answered", "fennelpad"), capture_output=True).returncode != 0:
        raise RuntimeError("fennelpad.exe did not answer a message after its start")
    dropped = subprocess.run(wine(WINDOW_PROBE, "--drop-tray-icon", "fennelpad"), capture_output=True).returncode
    if dropped != 0:
        raise RuntimeError(f"the program's icon could not be taken out of the notification area ({dropped})")
    # Wine hides its notification area while it holds no icon.
    wait_for("the notification area without the icon",
             lambda: not visible_window("^Wine System Tray$") or not icon_in_first_slot(tray), 10)
    log("the icon is gone from the notification area, as after a restart of Explorer")
    sent = subprocess.run(wine(WINDOW_PROBE, "--send", "TaskbarCreated", "fennelpad"), capture_output=True)
    if sent.returncode != 0:
        raise RuntimeError(f"the program did not take TaskbarCreated (probe status {sent.returncode})")
    tray = wait_for("Wine's notification area again", lambda: visible_window("^Wine System Tray$"), 10)
    wait_for("the program's icon back in the notification area", lambda: icon_in_first_slot(tray), 10)
    if visible_window("^fennelpad$"):
        raise RuntimeError("the window came out of the tray at TaskbarCreated")
    if program.poll() is not None:
        raise RuntimeError(f"the program ended with status {program.returncode}")
    log("after TaskbarCreated the icon is back and the window stays in the tray")
    x, y, _, height = geometry(tray)
    xdotool("mousemove", str(x + 12), str(y + height - 11))
    xdotool("click", "1")
    wait_for("the main window after a click on the icon put back", lambda: visible_window("^fennelpad$"), 20)
    log("a click on the icon put back brings the window")


def second_start_on_top(app, program):
    """While the first start stays on top in the tray, a second one that names no file says that fennelpad
    runs already, in a box above every window and in front, and ends once it is answered."""
    tray = wait_for("Wine's notification area", lambda: visible_window("^Wine System Tray$"))
    wait_for("the program's icon in the notification area", lambda: icon_in_first_slot(tray), 30)
    if subprocess.run(wine(WINDOW_PROBE, "--answered", "fennelpad"), capture_output=True).returncode != 0:
        raise RuntimeError("fennelpad.exe did not answer a message after its start")
    second = start(app, "fennelpad-second.log")
    try:
        text, style, foreground = answer_placed_box(MB_OK)
        if text != ALREADY_RUNNING:
            raise RuntimeError(f"the second start said {text!r}")
        if not style & WS_EX_TOPMOST:
            raise RuntimeError(f"the second start's box is not above every window (extended style {style:08X})")
        if not foreground:
            raise RuntimeError("the second start's box is not in front")
        status = second.wait(timeout=30)
        if status != 0:
            raise RuntimeError(f"the second start ended with status {status}")
    finally:
        # The icon in the notification area is the first start's.
        stop(second, owns_tray_icon=False)
    if program.poll() is not None:
        raise RuntimeError("the first start ended")
    log(f"a second start said {ALREADY_RUNNING} in a box above every window, in front, and ended")


def drag(start_x, start_y, dx, dy, steps=10):
    """Drags with the left button held from the point by (dx, dy), in even steps as a hand does."""
    xdotool("mousemove", str(start_x), str(start_y))
    xdotool("mousedown", "1")
    for i in range(1, steps + 1):
        xdotool("mousemove", str(start_x + dx * i // steps), str(start_y + dy * i // steps))
    xdotool("mouseup", "1")


def window_grows(app, program):
    """The window dragged 200 pixels wider and higher by its corner: every button shows at its new place
    exactly as before, face and caption, nothing of the memo or of an old drawing over it."""
    restore_from_tray(program)
    check_buttons()
    before = probe_window("fennelpad")
    shot = screen()

    def button_images(window, picture):
        return {b["text"]: picture.crop(b["rect"][0], b["rect"][1], b["rect"][2] - b["rect"][0],
                                        b["rect"][3] - b["rect"][1])
                for b in window.children if b["class"].lower() == "button"}
    looks = button_images(before, shot)
    left, top, right, bottom = before.rect
    drag(right - 2, bottom - 2, 200, 200)

    def grown():
        window = probe_window("fennelpad")
        return window if window and window.rect == (left, top, right + 200, bottom + 200) else None
    after = wait_for("the window 200 pixels wider and higher", grown, 10)
    moved = [b["text"] for b in after.children if b["class"].lower() == "button" and
             b["rect"] != next(c["rect"] for c in before.children if c["text"] == b["text"])]
    if len(moved) != len(looks):
        raise RuntimeError(f"only {moved} of the buttons moved with the window's corner")
    differing = []

    def drawn_again():
        now = button_images(after, screen())
        differing[:] = [name for name, image in now.items() if image.rgb != looks[name].rgb]
        return not differing
    try:
        wait_for("the buttons drawn whole at their new places", drawn_again, 10)
    except RuntimeError:
        screenshot("grown")
        raise RuntimeError(f"after the window grew, these buttons do not show as before: {differing}")
    check_buttons()
    log("the window grew by 200 pixels and every button shows whole at its new place")


def label_lines(area):
    """The rows of text in a picture of a label: (first row, last row) of each band of rows with ink."""
    lights = area.luminances()
    inked = [any(lights[y * area.width + x] < 100 for x in range(area.width)) for y in range(area.height)]
    bands, start = [], None
    for y, ink in enumerate(inked + [False]):
        if ink and start is None:
            start = y
        elif not ink and start is not None:
            bands.append((start, y - 1))
            start = None
    return bands


def label_problems(window, dpi):
    """What keeps a label with a caption from showing all its lines whole: a line cut at the label's lower
    edge, or one lower than a full line of that label's text; and the lines seen, label by label."""
    shot = screen()
    problems, seen = [], []
    for label in (c for c in window.children if c["class"].lower() == "static" and c["text"].strip()):
        left, top, right, bottom = label["rect"]
        area = shot.crop(left, top, right - left, bottom - top)
        bands = label_lines(area)
        name = label["text"][:8]
        seen.append(f"{name}… {len(bands)} lines")
        if not bands:
            problems.append(f"{name}… shows no text")
            continue
        tallest = max(last - first + 1 for first, last in bands)
        # The smallest font of the notice is 9 points: its characters are at least half of that high.
        if tallest < 9 * dpi / 72 / 2:
            problems.append(f"{name}… shows lines of only {tallest} pixels")
        if bands[-1][1] >= area.height - 1:
            problems.append(f"{name}…: its last line is cut at the label's lower edge")
        for first, last in bands:
            if last - first + 1 < tallest * 0.7:
                problems.append(f"{name}…: a line of {last - first + 1} pixels among lines of {tallest}")
    return problems, seen


def check_every_label_line(window, dpi):
    """Waits until each label of the window shows all its lines whole; the lines seen."""
    found = []

    def whole():
        found[:] = label_problems(window, dpi)
        return not found[0]
    try:
        wait_for("every line of the labels whole", whole, 10)
    except RuntimeError:
        screenshot(f"labels-{dpi}dpi")
        raise RuntimeError("; ".join(found[0]))
    return found[1]


def notice_at_120_dpi(app, program):
    """At 120 dpi, the notice window shows every line of each of its labels whole, and all three sentences of
    its advertising text."""
    window = wait_for("the notice window 広告", lambda: probe_window("広告"), 30)
    seen = check_every_label_line(window, 120)
    log(f"at 120 dpi the notice window shows every line of its labels whole ({', '.join(seen)})")
    read_advert(window)
    log("at 120 dpi the notice window shows all three sentences of its advertising text")


def read_advert(window):
    """Waits until OCR reads all three sentences of the advertising text on screen."""
    advert = [c for c in window.children if c["text"].startswith(ADVERT_SENTENCES[0])]
    if len(advert) != 1:
        raise RuntimeError(f"no advertising text among {[c['text'] for c in window.children]}")
    left, top, right, bottom = advert[0]["rect"]
    readings = []

    def every_sentence_read():
        area = screen().crop(left, top, right - left, bottom - top)
        readings[:] = [read_block(area, scale=scale) for scale in (2, 3, 4)]
        # Wine draws the text without smoothing, which OCR reads less well than the Linux build's.
        return all(any(reads_like(sentence, reading, share=0.6) for reading in readings)
                   for sentence in ADVERT_SENTENCES)
    try:
        wait_for("the advertising text's three sentences on screen", every_sentence_read, 30)
    except RuntimeError:
        raise RuntimeError(f"OCR does not read all three sentences of the advertising text: {readings}")


def notice(app, program):
    window = wait_for("the notice window 広告", lambda: probe_window("広告"), 30)
    read_advert(window)
    log("the notice window shows all three sentences of its advertising text")
    seen = check_every_label_line(window, 96)
    log(f"and every line of its labels whole ({', '.join(seen)})")


def classic_look(app, program):
    restore_from_tray(program)
    check_buttons()
    log("without a visual style too")


def tray_at_192_dpi(app, program):
    restore_from_tray(program, size=None)
    log("at 192 dpi too")


if __name__ == "__main__":
    try:
        main()
    except Exception as failure:  # the runner reads the verdict from the last line
        log(f"FAILED: {failure}")
        print("0 passed, 1 failed")
        sys.exit(1)
    print("1 passed, 0 failed")
