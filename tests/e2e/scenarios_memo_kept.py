"""Scenarios of a memo that is never lost: its recovery copy after a kill and after the display goes, every
character of it in a quick save, UTF-8 files opened and saved, and keys typed as the window comes up."""

import os
import signal

from poll import wait_until
from program import RECOVERY_COPY
from scenarios import scenario
from scenarios_documents import (ASK_DISCARD, ASK_REPLACE, OPEN_TITLE, QUICK_SAVED, SAVE_TITLE, answer,
                                 choose_in_file_dialog, decode_cp932, dialog_titled, dismiss, enter_text, hozon,
                                 memo_text, quick_save_files, read_bytes, wait_gone)

UTF8_MARK = b"\xef\xbb\xbf"


def utf8_file(text):
    """The bytes a save writes for a memo that code page 932 cannot hold."""
    return UTF8_MARK + text.replace("\n", "\r\n").encode("utf-8") + b"\r\n"


def wait_recovery_copy(folder, text):
    """The recovery copy once it holds `text`: it is written after a pause in typing."""
    path = os.path.join(folder.path, RECOVERY_COPY)
    expected = utf8_file(text)
    wait_until(lambda: os.path.exists(path) and read_bytes(path) == expected, 20,
               f"the recovery copy to hold {text!r}")
    mode = os.stat(path).st_mode & 0o777
    assert mode == 0o600, f"the recovery copy is readable by others (mode {mode:o})"


def unsaved_memo(run, typed, pasted):
    """A started program whose memo holds text that no save wrote, once its recovery copy holds it."""
    folder = run.folder()
    program = run.start(folder)
    text = enter_text(run, program.main_window(), typed, pasted)
    wait_recovery_copy(folder, text)
    return folder, program, text


@scenario
def recovery_copy_brings_the_memo_back_after_kill(run):
    """Typed, paused, killed with SIGKILL: the next start shows the text, unsaved, asking nothing."""
    folder, program, text = unsaved_memo(run, "after kill ", "消えないメモ🍣")
    os.kill(program.pid, signal.SIGKILL)
    program.wait_exit()

    again = run.start(folder)
    window = again.main_window()
    assert again.no_message_box(), "the start after the kill asked something"
    shown = memo_text(run, window)
    assert shown == text, f"the memo shows {shown!r} after the kill, not {text!r}"
    assert not os.path.exists(hozon(folder)), "the text was quick-saved instead of put back"


@scenario
def lost_display_quick_saves_the_memo(run):
    """The X server goes away under the program: Qt ends it, and the memo is quick-saved on the way out."""
    folder, program, text = unsaved_memo(run, "lost display ", "画面が消えた♡")
    run.desktop.kill_x_server()
    program.wait_exit()
    saved = sorted(quick_save_files(folder))
    assert len(saved) == 1, f"HozonData holds {saved} after the display went away"
    data = read_bytes(os.path.join(hozon(folder), saved[0]))
    assert data == utf8_file(text), f"the quick save holds {data!r}"
    assert not os.path.exists(folder.recovery_copy), "the saved memo kept its recovery copy"


@scenario
def emoji_memo_quick_saved_and_read_back(run):
    """A memo with characters outside code page 932 is saved in UTF-8 and opens again as the same text."""
    folder = run.folder()
    program = run.start(folder)
    window = program.main_window()
    text = enter_text(run, window, "emoji ", "寿司🍣 𠮷野家 ♡")
    run.desktop.activate(window)
    run.desktop.key("alt+k")
    box = program.message_box()
    program.assert_message(box, QUICK_SAVED)
    dismiss(program, box)
    saved = sorted(quick_save_files(folder))
    assert len(saved) == 1, f"HozonData holds {saved}"
    path = os.path.join(hozon(folder), saved[0])
    assert read_bytes(path) == utf8_file(text), f"the quick save holds {read_bytes(path)!r}"

    run.desktop.activate(window)
    run.desktop.key("alt+o")
    question = program.message_box()
    answer(program, question, ASK_DISCARD, "alt+y")
    dialog = dialog_titled(run, program, OPEN_TITLE)
    choose_in_file_dialog(run, program, dialog, path)
    wait_gone(run, dialog, "Enter to accept the open dialog")
    wait_until(lambda: memo_text(run, window) == text, 10, "the saved file to open as the same text")


def open_file(run, program, window, path, asked):
    run.desktop.activate(window)
    run.desktop.key("alt+o")
    if asked:
        answer(program, program.message_box(), ASK_DISCARD, "alt+y")
    dialog = dialog_titled(run, program, OPEN_TITLE)
    choose_in_file_dialog(run, program, dialog, path)
    wait_gone(run, dialog, "Enter to accept the open dialog")


def save_over(run, program, window, path):
    run.desktop.activate(window)
    run.desktop.key("alt+h")
    dialog = dialog_titled(run, program, SAVE_TITLE)
    before = os.stat(path).st_mtime_ns
    choose_in_file_dialog(run, program, dialog, path)
    question = dialog_titled(run, program, SAVE_TITLE, exclude={dialog.window})
    answer(program, question, ASK_REPLACE, "alt+y")
    wait_gone(run, dialog, "Yes to replace the file to close the save dialog")
    wait_until(lambda: os.stat(path).st_mtime_ns != before, 10, f"{path} to be written again")


@scenario
def utf8_files_open_as_their_text_and_save_back(run):
    """A UTF-8 file with its mark and one without open as their text; saving them back loses nothing."""
    folder = run.folder()
    documents = os.path.join(run.desktop.workdir, "documents")
    os.mkdir(documents)
    marked = os.path.join(documents, "marked.txt")
    plain = os.path.join(documents, "plain.txt")
    marked_text = "い🍣\n二行目"
    plain_text = "いろは\n本当?"
    with open(marked, "wb") as out:
        out.write(utf8_file(marked_text))
    with open(plain, "wb") as out:
        out.write(plain_text.replace("\n", "\r\n").encode("utf-8") + b"\r\n")

    program = run.start(folder)
    window = program.main_window()
    open_file(run, program, window, marked, asked=False)
    wait_until(lambda: memo_text(run, window) == marked_text, 10, "the marked UTF-8 file to open as its text")
    original = read_bytes(marked)
    save_over(run, program, window, marked)
    assert read_bytes(marked) == original, f"open and save changed {marked}: {read_bytes(marked)!r}"

    open_file(run, program, window, plain, asked=True)
    wait_until(lambda: memo_text(run, window) == plain_text, 10, "the unmarked UTF-8 file to open as its text")
    save_over(run, program, window, plain)
    # Code page 932 holds this memo, so the save writes it there, with the same text.
    assert decode_cp932(read_bytes(plain)) == plain_text.replace("\n", "\r\n") + "\r\n", \
        f"the saved file holds {read_bytes(plain)!r}"


@scenario
def keys_after_a_restore_go_into_the_memo(run):
    """Straight after the window comes back from the tray, Ctrl+Space (the input method's switch), letters
    and Enter are the memo's: no button is pressed and the program stays."""
    folder = run.folder()
    program = run.start(folder)
    window = program.main_window()
    run.desktop.activate(window)
    run.desktop.key("ctrl+space")
    run.desktop.type_text("first")
    run.desktop.key("Return", "space", "shift+space")
    run.desktop.type_text("second")
    wait_until(lambda: memo_text(run, window) == "first\n  second", 10, "the keys to reach the memo")
    assert program.running(), "a key ended the program"
    assert program.no_message_box(), "a key pressed a button"
