"""Scenarios of the right-click edit menu and the clipboard.

The clipboard is another program's as much as fennelpad's: xclip puts text or a picture on it and reads it
back. What the memo holds is read the way a person would get it out: select all and copy from the menu,
then the clipboard.
"""

import os
import re
import secrets

from image import Image
from ocr import read_block, read_line, reads_like
from poll import wait_until
from scenarios import CARET_PIXELS, scenario

CAPTIONS = ["切り取り", "コピー", "貼り付け", "削除", "すべて選択"]
CUT, COPY, PASTE, DELETE, ALL = range(5)
ACCESS_KEYS = ["s", "t", "u", "v", "w"]

ENABLED_INK = 20  # nearly black pixels of an enabled caption; a greyed one has none
DISABLED_INK = 2
INK_LEVEL = 215   # captions, greyed ones included, are darker than the menu's background

JAPANESE = "日本語のメモ\n二行目です"
THREE_LINES = "日本語のメモ\n二行目です\n三行目 third"


class Clipboard:
    """The clipboard as xclip sees it. A text or picture offered here stays offered by a running xclip
    until another program takes the clipboard or the offer is withdrawn."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.owner = None
        self.count = 0

    def offer(self, data, target="UTF8_STRING"):
        self.withdraw()
        self.count += 1
        path = os.path.join(self.desktop.workdir, f"clipboard-{self.count}")
        with open(path, "wb") as out:
            out.write(data.encode("utf-8") if isinstance(data, str) else data)
        # -quiet keeps xclip in the foreground, so that the desktop ends it with everything else.
        self.owner = self.desktop.spawn("xclip", ["xclip", "-quiet", "-selection", "clipboard", "-t", target,
                                                  "-i", path])
        wait_until(lambda: self.targets() == [target] or None, 10, f"xclip to offer {target}")

    def withdraw(self):
        if self.owner is not None:
            self.desktop.forget(self.owner)
            self.owner = None

    def wait_change(self, old, what):
        """Waits until the clipboard holds a text other than `old` and returns it."""

        def probe():
            text = self.text()
            return text if text is not None and text != old else None

        return wait_until(probe, 10, what)

    def owner_running(self):
        return self.owner is not None and self.owner.poll() is None

    def targets(self):
        result = self.desktop.run("xclip", "-o", "-selection", "clipboard", "-t", "TARGETS", check=False)
        names = result.stdout.decode("utf-8", "replace").split() if result.returncode == 0 else []
        return [name for name in names if name not in ("TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS")]

    def text(self):
        """The clipboard's text, or None when it holds none."""
        result = self.desktop.run("xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING", check=False)
        return result.stdout.decode("utf-8") if result.returncode == 0 else None


class EditMenu:
    """The popup menu on screen, found in the picture: five caption rows inside a frame."""

    def __init__(self, desktop, info):
        self.desktop = desktop
        self.info = info
        self.image = desktop.capture(info)
        self.rows = self._rows()

    def _rows(self):
        inner = self.image.crop(3, 3, self.image.width - 6, self.image.height - 6)
        inked = [min(inner.crop(0, y, inner.width, 1).luminances()) < INK_LEVEL for y in range(inner.height)]
        rows, start = [], None
        for y, value in enumerate(inked + [False]):
            if value and start is None:
                start = y
            elif not value and start is not None:
                rows.append((start + 3, y - 1 + 3))
                start = None
        return rows

    def complete(self):
        return len(self.rows) == len(CAPTIONS)

    def item_image(self, index, pad=3):
        top, bottom = self.rows[index]
        return self.image.crop(3, top - pad, self.image.width - 6, bottom - top + 1 + 2 * pad)

    def ink(self, index):
        top, bottom = self.rows[index]
        return self.image.crop(3, top, self.image.width - 6, bottom - top + 1).count_darker_than(96)

    def enabled(self):
        inks = [self.ink(index) for index in range(len(CAPTIONS))]
        unclear = [CAPTIONS[i] for i, value in enumerate(inks) if DISABLED_INK < value < ENABLED_INK]
        assert not unclear, f"menu items neither clearly enabled nor greyed: {unclear} ({inks})"
        return [value >= ENABLED_INK for value in inks]

    def readings(self, index):
        return [read_line(self.item_image(index), scale=scale) for scale in (2, 3)]

    def centre(self, index):
        top, bottom = self.rows[index]
        return self.info.x + self.info.width // 2, self.info.y + (top + bottom) // 2


class Editor:
    """fennelpad's main window with its edit menu and the clipboard, driven as a person would."""

    def __init__(self, run):
        self.run = run
        self.desktop = run.desktop
        self.clipboard = Clipboard(run.desktop)
        self.folder = run.folder()
        self.program = run.start(self.folder)
        self.window = self.program.main_window()
        self.view = run.view(self.window)
        self.empty_text = self.view.text_area_image()
        run.click_text_box(self.window, self.view)

    def text_box_centre(self):
        x, y, width, height = self.view.text_area()
        return self.window.x + x + width // 2, self.window.y + y + height // 2

    def popup(self):
        """The program's popup menu when one is on screen: an override-redirect window of its own."""
        for window in self.desktop.search("--pid", str(self.program.pid)):
            if window == self.window.window:
                continue
            text = self.desktop.run("xwininfo", "-id", str(window), check=False).stdout.decode()
            if "IsViewable" in text and re.search(r"Override Redirect State:\s+yes", text):
                info = self.desktop.window_info(window)
                if info and info.width > 40 and info.height > 40:
                    return info
        return None

    def open_menu(self):
        assert self.program.running(), f"the program ended; its output:\n{self.program.log()}"
        self.desktop.activate(self.window)
        x, y = self.text_box_centre()
        self.desktop.click(x, y, button=3)
        info = wait_until(self.popup, 10, "a right click on the text to open the edit menu", interval=0.2)

        def drawn():
            menu = EditMenu(self.desktop, self.popup() or info)
            return menu if menu.complete() else None

        return wait_until(drawn, 10, "the edit menu to show five items", interval=0.2)

    def wait_menu_closed(self, what):
        wait_until(lambda: self.popup() is None, 10, f"the menu to close after {what}")

    def choose(self, index, by_mouse=False):
        """Opens the menu and chooses an item by its access key, or by clicking it."""
        menu = self.open_menu()
        assert menu.enabled()[index], f"{CAPTIONS[index]} is greyed in the menu: {menu.enabled()}"
        if by_mouse:
            self.desktop.click(*menu.centre(index))
        else:
            self.desktop.key(ACCESS_KEYS[index])
        self.wait_menu_closed(CAPTIONS[index])

    def close_menu(self):
        self.desktop.key("Escape")
        self.wait_menu_closed("Escape")

    def memo(self):
        """The whole memo as select all and copy put it on the clipboard; line breaks arrive as LF."""
        sentinel = "not copied " + secrets.token_hex(8)
        self.clipboard.offer(sentinel)
        menu = self.open_menu()
        if menu.enabled()[ALL]:
            self.desktop.key(ACCESS_KEYS[ALL])
            self.wait_menu_closed(CAPTIONS[ALL])
            menu = self.open_menu()
        if not menu.enabled()[COPY]:
            self.close_menu()
            assert not menu.enabled()[ALL], "copy is greyed while select all left something unselected"
            return ""
        self.desktop.key(ACCESS_KEYS[COPY])
        self.wait_menu_closed(CAPTIONS[COPY])
        return self.clipboard.wait_change(sentinel, "copy to put the memo on the clipboard")

    def put_text(self, text):
        """Fills the empty memo from the clipboard with the menu's paste; xdotool types no Japanese."""
        self.clipboard.offer(text)
        self.choose(PASTE)
        self.wait_text_shown()

    def wait_text_shown(self):
        self.run.wait_view(self.window, lambda v: v.text_area_image().differing_pixels(self.empty_text)
                           > 4 * CARET_PIXELS, "text to appear in the text box")

    def wait_screen_change(self, before, what):
        self.run.wait_view(self.window, lambda v: v.text_area_image().differing_pixels(before)
                           > CARET_PIXELS, what)

    def text_image(self):
        return self.run.view(self.window).text_area_image()

    def close(self):
        self.clipboard.withdraw()


def editing(function):
    """A scenario on an Editor, whose xclip is ended however the scenario ends."""

    def run_with_editor(run):
        editor = Editor(run)
        try:
            function(editor)
        finally:
            editor.close()

    run_with_editor.__name__ = function.__name__
    return scenario(run_with_editor)


def assert_memo(editor, expected, after):
    text = editor.memo()
    assert text == expected, f"after {after} the memo is {text!r}, expected {expected!r}"


def png_file_bytes():
    picture = Image(8, 8, bytes([200, 40, 40]) * 64)
    return picture.png()


@editing
def edit_menu_items(editor):
    desktop = editor.desktop

    def nothing(_):
        pass

    def offer_picture(e):
        e.clipboard.offer(png_file_bytes(), target="image/png")

    def type_text_and_offer(e):
        e.clipboard.offer("貼り付ける文")
        desktop.type_text("abc def")
        e.wait_text_shown()

    def select_end(e):
        desktop.key("shift+Left", "shift+Left", "shift+Left")

    def select_all(e):
        e.choose(ALL)

    # (what is on screen and clipboard, how to get there from the case before, items expected enabled)
    cases = [
        ("an empty text and an empty clipboard", nothing, [False] * 5),
        ("an empty text and a picture on the clipboard", offer_picture, [False] * 5),
        ("text, the caret at its end, text on the clipboard", type_text_and_offer,
         [False, False, True, False, True]),
        ("part of the text selected", select_end, [True] * 5),
        ("all of the text selected", select_all, [True, True, True, True, False]),
        ("all selected and only a picture on the clipboard", offer_picture, [True, True, False, True, False]),
    ]
    for name, arrange, expected in cases:
        arrange(editor)
        menu = editor.open_menu()
        enabled = menu.enabled()
        if enabled == [True] * 5:
            read = {}
            for index, caption in enumerate(CAPTIONS):
                readings = menu.readings(index)
                read[caption] = readings
                assert any(reads_like(caption, reading) for reading in readings), \
                    f"menu item {caption} not recognised: OCR read {readings}"
            print("menu captions read:", read)
        editor.close_menu()
        shown = {caption: on for caption, on in zip(CAPTIONS, enabled)}
        assert enabled == expected, f"with {name} the menu shows {shown}"
    assert editor.program.running(), "the program ended"


@editing
def copy_whole_memo(editor):
    editor.put_text(JAPANESE)
    editor.clipboard.offer("before the copy")
    editor.choose(ALL, by_mouse=True)
    editor.choose(COPY, by_mouse=True)
    copied = editor.clipboard.wait_change("before the copy", "the menu's copy to take the clipboard")
    assert copied == JAPANESE, f"copy put {copied!r} on the clipboard, expected {JAPANESE!r}"
    formats = [name for name in editor.clipboard.targets()
               if name.startswith(("image/", "application/")) or name in ("text/html", "text/uri-list")]
    assert not formats, f"copy put more than plain text on the clipboard: {formats}"

    # Copy drops the selection and leaves the caret at its end: typing adds, it replaces nothing.
    editor.desktop.type_text("Z")
    assert_memo(editor, JAPANESE + "Z", "copy and typing Z")


@editing
def paste_at_caret(editor):
    desktop = editor.desktop
    desktop.type_text("head tail")
    editor.wait_text_shown()
    desktop.key("Home", *["Right"] * 5)
    editor.clipboard.offer(JAPANESE)
    editor.choose(PASTE)
    # The caret stands just after what was pasted.
    desktop.type_text("!")
    expected = "head " + JAPANESE + "!tail"
    # A font without these glyphs draws boxes or nothing, and OCR finds little of the text in that.
    readings = [read_block(editor.text_image(), scale=scale) for scale in (2, 3, 4)]
    assert any(reads_like("日本語のメモ二行目です", reading, share=0.6) for reading in readings), \
        f"the pasted Japanese is not on screen: OCR read {readings}"
    assert_memo(editor, expected, "pasting at the caret")

    # A selection is replaced by what is pasted.
    desktop.key("ctrl+End", *["shift+Left"] * 4)
    editor.clipboard.offer("末尾")
    editor.choose(PASTE)
    assert_memo(editor, "head " + JAPANESE + "!末尾", "pasting over a selection")


@editing
def cut_moves_selection(editor):
    desktop = editor.desktop
    editor.put_text(THREE_LINES)
    desktop.key("ctrl+Home", "Down", "shift+End")
    editor.clipboard.offer("before the cut")
    editor.choose(CUT)
    cut = editor.clipboard.wait_change("before the cut", "the menu's cut to take the clipboard")
    assert cut == "二行目です", f"cut put {cut!r} on the clipboard"
    # The caret stands where the selection began.
    desktop.type_text("#")
    after_first = "日本語のメモ\n#\n三行目 third"
    assert_memo(editor, after_first, "cutting the second line and typing #")

    # A cut across a line break takes the break along.
    desktop.key("ctrl+Home", "End", "shift+Right", "shift+Right")
    editor.choose(CUT)
    cut = editor.clipboard.wait_change(after_first, "the second cut to take the clipboard")
    assert cut == "\n#", f"cut across a line break put {cut!r} on the clipboard"
    assert_memo(editor, "日本語のメモ\n三行目 third", "cutting a line break")


@editing
def delete_keeps_clipboard(editor):
    desktop = editor.desktop
    editor.put_text(THREE_LINES)
    kept = "残しておく keep me"
    editor.clipboard.offer(kept)
    desktop.key("ctrl+Home", "shift+End")
    before = editor.text_image()
    editor.choose(DELETE)
    editor.wait_screen_change(before, "delete to remove the first line")
    assert editor.clipboard.owner_running(), "delete took the clipboard from xclip"
    assert editor.clipboard.text() == kept, f"delete changed the clipboard to {editor.clipboard.text()!r}"
    desktop.type_text("+")
    assert_memo(editor, "+\n二行目です\n三行目 third", "deleting the first line and typing +")


@editing
def ctrl_v_pastes_only_text(editor):
    desktop = editor.desktop
    desktop.type_text("base text ")
    editor.wait_text_shown()

    editor.clipboard.offer(png_file_bytes(), target="image/png")
    desktop.activate(editor.window)
    desktop.key("ctrl+v")
    desktop.type_text("|")  # once this shows, the Ctrl+V before it has been handled
    assert_memo(editor, "base text |", "Ctrl+V with a picture on the clipboard")

    desktop.key("ctrl+End")
    editor.clipboard.offer(JAPANESE)
    desktop.activate(editor.window)
    desktop.key("ctrl+v")
    desktop.type_text("!")
    assert_memo(editor, "base text |" + JAPANESE + "!", "Ctrl+V with text on the clipboard")
