"""Running fennelpad on a Desktop: its program folder, its process, its windows and what they show."""

import os
import shutil
import subprocess
import time

from ocr import read_block, reads_like
from poll import wait_until, WaitTimeout

TITLE = "fennelpad"
START_TIMEOUT = 30
BUTTON_COUNT = 7
# The copy of an unsaved memo that a portable program keeps beside its settings file.
RECOVERY_COPY = "fennelpad.recovery.txt"


# The settings file of a returning user: notice already shown, a window of 10305 x 6000 twips, not on top.
# Without one every start would begin with the warning that the file is missing.
RETURNING_USER = b"1\r\n10305\r\n6000\r\n0\r\n"


class ProgramFolder:
    """A fresh folder holding a copy of the program, so that HozonData and fennelpad.txt appear in it.
    `settings` is the content of fennelpad.txt to start with, or None for a first start without it."""

    def __init__(self, source_binary, folder, settings=RETURNING_USER):
        self.path = folder
        os.makedirs(folder, exist_ok=True)
        self.program = os.path.join(folder, os.path.basename(source_binary))
        shutil.copy2(source_binary, self.program)
        os.chmod(self.program, 0o755)
        if settings is not None:
            with open(self.settings_file, "wb") as out:
                out.write(settings)

    @property
    def settings_file(self):
        return os.path.join(self.path, "fennelpad.txt")

    @property
    def recovery_copy(self):
        return os.path.join(self.path, RECOVERY_COPY)

    def entries(self):
        return sorted(os.listdir(self.path))


def folder_with_length(base, length):
    """A new folder path below `base` that is exactly `length` characters long with a trailing "/"."""
    path = os.path.realpath(base)
    while True:
        remaining = length - 1 - len(path)  # still to add before the trailing "/"
        if remaining == 0:
            break
        if remaining < 2:
            raise ValueError(f"cannot make a folder of {length} characters below {base}")
        # Names stay well below the limit of one path component; a lone "/" cannot be left over.
        take = min(100, remaining - 1)
        if remaining - 1 - take == 1:
            take -= 1
        path += "/" + "d" * take
    return path


class Fennelpad:
    """One started copy of the program."""

    def __init__(self, desktop, folder, name="fennelpad", args=(), cwd=None):
        self.desktop = desktop
        self.folder = folder
        # The working directory is elsewhere on purpose: the program must find its folder by itself.
        elsewhere = cwd or os.path.join(desktop.workdir, "elsewhere")
        os.makedirs(elsewhere, exist_ok=True)
        self.process = desktop.spawn(name, [folder.program, *args], cwd=elsewhere)
        self.pid = self.process.pid

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout=20):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise WaitTimeout(f"{self.folder.program} (pid {self.pid}) still runs after {timeout} s") \
                from None

    def log(self):
        with open(self.process.log_path, "rb") as log:
            return log.read().decode("utf-8", "replace")

    # --- windows ----------------------------------------------------------------------------------------

    def _windows(self, dialogs):
        return [info for info in self.desktop.windows_named(f"^{TITLE}$", pid=self.pid, viewable_only=False)
                if (info.is_dialog if dialogs else info.is_normal)]

    def main_window(self, timeout=START_TIMEOUT):
        """The main window, on screen. The only place that knows how the program shows it after start-up:
        when it sits hidden behind its tray icon, a click on the icon brings it back."""

        clicked = [float("-inf")]

        def probe():
            self._check_running()
            candidates = self._windows(dialogs=False)
            for info in candidates:
                if info.viewable:
                    return info
            # One click restores the window; another one only if that one was lost.
            if candidates and self.tray_icon_shown() and time.monotonic() - clicked[0] > 3:
                self.click_tray_icon()
                clicked[0] = time.monotonic()
            return None

        return wait_until(probe, timeout, f"the {TITLE} main window of pid {self.pid}", interval=0.2)

    def message_box(self, timeout=START_TIMEOUT):
        """A message box of this process on screen (a dialog window titled fennelpad)."""

        def probe():
            self._check_running()
            return next((info for info in self._windows(dialogs=True) if info.viewable), None)

        return wait_until(probe, timeout, f"a {TITLE} message box of pid {self.pid}", interval=0.2)

    def no_main_window(self):
        return not any(info.viewable for info in self._windows(dialogs=False))

    def no_message_box(self):
        return not any(info.viewable for info in self._windows(dialogs=True))

    def _check_running(self):
        if not self.running():
            raise AssertionError(f"{self.folder.program} exited with status {self.process.returncode}"
                                 f" while a window was expected; its output:\n{self.log()}")

    # --- the tray ---------------------------------------------------------------------------------------

    def tray_icon_shown(self):
        panel = self.desktop.tray_panel()
        return panel is not None and panel.width >= 16

    def click_tray_icon(self):
        panel = self.desktop.tray_panel()
        self.desktop.click(panel.x + panel.width // 2, panel.y + panel.height // 2)

    # --- message boxes ----------------------------------------------------------------------------------

    def message_readings(self, box):
        """The text a message box shows, as OCR reads it at two enlargements. Qt copies a box's text on
        Ctrl+C only on Windows, so the screen is the one place to read it from."""
        image = self.desktop.capture(box)
        return [read_block(image, scale=scale) for scale in (2, 3)]

    def assert_message(self, box, expected):
        readings = self.message_readings(box)
        assert any(reads_like(expected, reading) for reading in readings), \
            f"the message box should say {expected!r}; OCR read {readings}"
        print("message box read:", readings)

    def dismiss(self, box, key="Return"):
        self.desktop.activate(box)
        self.desktop.key(key)
        def closed():
            info = self.desktop.window_info(box.window)  # once: the box may go between two looks
            return info is None or not info.viewable

        wait_until(closed, 10, "the message box to close")


class MainWindowView:
    """What a screenshot of the main window shows: its text box and its row of seven buttons.

    The buttons are found in the picture rather than computed from the design, so that the checks hold
    whatever the layout does with the window size. A button's left and right frames are vertical lines of
    the same height, starting and ending on the same rows; the text box's frames run much further up and
    caption strokes are much shorter. The most common such stretch in the lower part of the window gives
    the row; the columns dark over its whole height are the frames, and the faces lie between them.
    """

    FRAME_LEVEL = 215   # frames and text are darker than this, button faces and the background lighter
    MIN_FRAME = 18      # shorter dark runs are caption strokes
    MIN_FACE = 20       # narrower gaps between frame lines are the two lines of one frame

    def __init__(self, image):
        self.image = image
        self.row_top, self.row_bottom, frame_columns = self._frames()
        self.buttons = self._faces(frame_columns)

    def _frames(self):
        image = self.image
        lower = image.height * 2 // 3
        band = image.crop(0, lower, image.width, image.height - lower)
        runs = {}
        for x in range(band.width):
            values = band.column_luminances(x)
            y = 0
            while y < len(values):
                if values[y] >= self.FRAME_LEVEL:
                    y += 1
                    continue
                start = y
                while y < len(values) and values[y] < self.FRAME_LEVEL:
                    y += 1
                if self.MIN_FRAME <= y - start and start > 0 and y < len(values):
                    runs.setdefault((start + lower, y - 1 + lower), []).append(x)
        if not runs:
            raise AssertionError("no button frames found in the lower third of the main window")
        (top, bottom), _ = max(runs.items(), key=lambda item: len(item[1]))
        # The outermost frames continue the text box's frames upwards; what counts is that they cover
        # the whole row.
        inner = image.crop(0, top + 2, image.width, bottom - top - 3)
        columns = [x for x in range(inner.width)
                   if max(inner.column_luminances(x)) < self.FRAME_LEVEL]
        return top, bottom, columns

    def _faces(self, frame_columns):
        faces = []
        for left, right in zip(frame_columns, frame_columns[1:]):
            if right - left - 1 >= self.MIN_FACE:
                faces.append((left + 1, self.row_top, right - left - 1, self.row_bottom - self.row_top + 1))
        return faces

    def button(self, index):
        """The face of the button at `index`, counted from the left, as (x, y, width, height)."""
        if len(self.buttons) != BUTTON_COUNT:
            raise AssertionError(f"expected {BUTTON_COUNT} buttons in rows {self.row_top}..{self.row_bottom},"
                                 f" found {len(self.buttons)}: {self.buttons}")
        return self.buttons[index]

    def button_image(self, index, inset=2):
        x, y, width, height = self.button(index)
        return self.image.crop(x + inset, y + inset, width - 2 * inset, height - 2 * inset)

    def caption_ink(self, index):
        """How many pixels of the button's face are nearly black: many for an enabled caption, none for a
        greyed one."""
        return self.button_image(index).count_darker_than(96)

    def text_area(self):
        """A region well inside the text box: the window above the button row, less a margin."""
        margin = 16
        return (margin, margin, self.image.width - 2 * margin, max(8, self.row_top - 2 * margin))

    def text_area_image(self):
        return self.image.crop(*self.text_area())
