"""Scenarios of a file named on the command line: it opens in the window at start-up, and a later start
hands its file over to the program that runs, which shows its window and opens it there."""

import os

from poll import wait_until
from program import Fennelpad
from scenarios import scenario
from scenarios_documents import ASK_DISCARD, answer, enter_text, memo_text


def text_file(run, name, text):
    path = os.path.join(run.desktop.workdir, "documents", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(b"\xef\xbb\xbf" + text.encode("utf-8") + b"\r\n")
    return path


@scenario
def command_line_file_opens_in_the_shown_window(run):
    """`fennelpad FILE` (a name relative to the working folder) shows the window with the file's text."""
    folder = run.folder()
    path = text_file(run, "named.txt", "コマンドラインで開く🍣")
    program = Fennelpad(run.desktop, folder, args=["named.txt"], cwd=os.path.dirname(path))
    candidates = wait_until(lambda: [w for w in program._windows(dialogs=False) if w.viewable], 30,
                            "the main window to be shown without a click on the tray icon")
    window = candidates[0]
    assert program.no_message_box(), "the start with a file asked something"
    wait_until(lambda: memo_text(run, window) == "コマンドラインで開く🍣", 10, "the file's text in the memo")


@scenario
def second_start_hands_its_file_to_the_running_program(run):
    """A second start with a file ends at once with no box; the first shows its window, asks before it
    replaces the typed memo, and opens the file."""
    folder = run.folder()
    first = run.start(folder)
    window = first.main_window()
    enter_text(run, window, "typed first")
    first_window = window.window
    # Back into the tray, so that the hand-over has to bring the window up.
    run.desktop.activate(window)
    run.desktop.run("xdotool", "windowminimize", str(first_window))
    wait_until(lambda: first.no_main_window(), 10, "the window to go into the tray")

    path = text_file(run, "handed.txt", "渡されたファイル")
    second = Fennelpad(run.desktop, folder, name="fennelpad-second", args=[path])
    status = second.wait_exit()
    assert status == 0, f"the second start ended with status {status}"
    assert not second._windows(dialogs=True), "the second start showed a box"

    box = first.message_box()
    answer(first, box, ASK_DISCARD, "alt+y")
    window = first.main_window(timeout=10)
    wait_until(lambda: memo_text(run, window) == "渡されたファイル", 10, "the handed file's text in the memo")
