#!/usr/bin/env python3
"""fennelpad.exe under Wine, driven as a person would: it starts into Wine's notification area, a click
on the icon brings the window back, typed Japanese text is quick-saved in code page 932 with CR LF, closing
with unsaved text asks "簡単保存しますか？", and the settings file written at the end is what the Linux
build writes for the same session. Started again, it is in the middle of that question when the session
ends (wineboot --end-session): the memo is quick-saved without a word and the program ends at once.

Runs in the environment scripts/test-windows.sh sets up (DISPLAY, WINEPREFIX, LANG=ja_JP.UTF-8, no window
manager). Usage: scenario.py FENNELPAD_EXE DIALOG_PROBE_EXE WORK_FOLDER
"""
import os
import re
import shutil
import subprocess
import sys
import time

EXE, PROBE, WORK = sys.argv[1:4]
WINE = shutil.which("wine64") or shutil.which("wine") or "/usr/lib/wine/wine64"
MB_OK, IDNO = 1, 7

# Whole pixels at 96 DPI and above the minimum size: the layout keeps them, so both builds write them back.
SETTINGS_IN = b"1\r\n10500\r\n6600\r\n0\r\n"
SETTINGS_OUT = b"1\r\n10500\r\n6600\r\n0\r\n"
TYPED_LINES = ["メモ日本語テスト", "abc"]
MEMO = "\r\n".join(TYPED_LINES)
SESSION_MEMO = "session end memo"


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


def screenshot(name):
    target = os.path.join(WORK, f"{name}.png")
    subprocess.run(["import", "-window", "root", target], capture_output=True)
    return target


def answer_box(button, timeout_ms=30000):
    """The text of the next message box titled fennelpad, which is then answered with `button`."""
    result = subprocess.run([WINE, PROBE, "fennelpad", str(button), str(timeout_ms)], capture_output=True)
    if result.returncode != 0:
        raise RuntimeError(f"no message box appeared (probe status {result.returncode})")
    return result.stdout.decode("utf-8").strip()


def start(app, log_name):
    output = open(os.path.join(WORK, log_name), "wb")
    program = subprocess.Popen([WINE, os.path.join(app, "fennelpad.exe")], cwd=app, stdout=output, stderr=output)
    program.log = output
    return program


def stop(program):
    if program.poll() is None:
        program.kill()
        program.wait()
    program.log.close()
    with open(program.log.name, "rb") as f:
        errors = [line for line in f.read().decode("utf-8", "replace").splitlines() if "err:module" in line]
    if errors:
        raise RuntimeError("Wine could not load a module: " + "; ".join(errors))


def main():
    app = os.path.join(WORK, "app")
    os.makedirs(app)
    shutil.copy(EXE, os.path.join(app, "fennelpad.exe"))
    with open(os.path.join(app, "fennelpad.txt"), "wb") as f:
        f.write(SETTINGS_IN)
    for phase, log_name in ((run, "fennelpad.log"), (session_end, "fennelpad-session-end.log")):
        program = start(app, log_name)
        try:
            phase(app, program)
        except Exception:
            log(f"failed; screenshot {screenshot('failure')}")
            raise
        finally:
            stop(program)


def restore_from_tray(program):
    """Waits for the start into the notification area, then clicks the icon; the window's geometry."""
    tray = wait_for("Wine's notification area", lambda: visible_window("^Wine System Tray$"))
    time.sleep(1)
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
    if (ww, wh) != (700, 440):
        raise RuntimeError(f"the window is {ww}x{wh}, not the 700x440 of the settings file")
    return wx, wy, ww, wh


# The buttons' row is 8 pixels above the client area's bottom; the quick-save button is the second from the
# right (Command1 81 px, Command2 89 px wide, 8 px from the client's right edge), the exit button the first.
BORDER = 4


def click_button(wx, wy, ww, wh, from_right):
    xdotool("mousemove", str(wx + ww - BORDER - 8 - from_right), str(wy + wh - BORDER - 8 - 16))
    xdotool("click", "1")


def click_text_box(wx, wy):
    xdotool("mousemove", str(wx + 80), str(wy + 80))
    xdotool("click", "1")


def run(app, program):
    wx, wy, ww, wh = restore_from_tray(program)

    # xdotool maps each character without a key of its own onto a spare key; the first such key press after
    # the first mapping can be lost, so one goes to the focused button (where a character does nothing).
    xdotool("type", "--delay", "60", "ア")
    # Into the text box, then typing as the keyboard does.
    click_text_box(wx, wy)
    time.sleep(1)
    for i, line in enumerate(TYPED_LINES):
        if i:
            xdotool("key", "Return")
        xdotool("type", "--delay", "60", line)
    time.sleep(0.5)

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

    # More text, then the exit button: the unsaved text is offered for a quick save; the answer is No.
    click_text_box(wx, wy)
    xdotool("type", "--delay", "60", "追加")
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
    time.sleep(0.5)
    xdotool("type", "--delay", "60", SESSION_MEMO)
    time.sleep(0.5)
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


if __name__ == "__main__":
    try:
        main()
    except Exception as failure:  # the runner reads the verdict from the last line
        log(f"FAILED: {failure}")
        print("0 passed, 1 failed")
        sys.exit(1)
    print("1 passed, 0 failed")
