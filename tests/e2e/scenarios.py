"""The end-to-end scenarios: fennelpad driven as a person would, checked on screen and on disk.

Each scenario is a function taking a Run (a desktop of its own and the program to test) and fails by
raising; the runner keeps a screenshot when it does.
"""

import os

from desktop import Desktop
from ocr import read_line
from poll import wait_until
from program import RETURNING_USER, Fennelpad, MainWindowView, ProgramFolder, folder_with_length

SCENARIOS = {}

# The buttons from left to right as the window shows them, with the characters of their captions that
# OCR is asked to find (the access-key part "(&X)" is left out: tesseract reads it poorly).
CAPTIONS = ["常に手前", "フォルダを表示", "リセット", "開く", "保存", "簡単保存", "終了"]
ALWAYS_ENABLED = [0, 1, 3, 6]
NEED_TEXT = [2, 4, 5]  # reset, save, quick save

ALREADY_RUNNING = "fennelpadはすでに起動しています。"
PATH_TOO_LONG = "アプリケーションファイルパスが長すぎます、もう少し浅い階層にアプリケーションを置いて下さい"

# An enabled caption has dozens of nearly black pixels, a greyed one none.
ENABLED_INK = 20
DISABLED_INK = 2
# The caret blinks: an empty text box may differ from another picture of itself by the caret's pixels.
CARET_PIXELS = 60


def scenario(function):
    SCENARIOS[function.__name__] = function
    return function


class Run:
    def __init__(self, desktop, binary):
        self.desktop = desktop
        self.binary = binary

    def folder(self, path=None, settings=RETURNING_USER):
        return ProgramFolder(self.binary, path or os.path.join(self.desktop.workdir, "program"), settings)

    def start(self, folder):
        return Fennelpad(self.desktop, folder)

    def view(self, window, timeout=10):
        """The window as it is drawn, once its row of buttons can be found (a window just mapped on a busy
        machine may not be painted yet)."""

        def probe():
            try:
                return MainWindowView(self.desktop.capture(window))
            except AssertionError:
                return None

        return wait_until(probe, timeout, "the main window to be drawn with its row of buttons")

    def wait_view(self, window, condition, what, timeout=10):
        """Takes screenshots of the window until `condition(view)` holds and returns that view."""

        def probe():
            view = self.view(window)
            return view if condition(view) else None

        return wait_until(probe, timeout, what, interval=0.25)

    def click_text_box(self, window, view):
        x, y, width, height = view.text_area()
        self.desktop.activate(window)
        self.desktop.click(window.x + x + width // 2, window.y + y + height // 2)


def ink(view, indices):
    return [view.caption_ink(i) for i in indices]


def assert_enabled_state(view, need_text_enabled):
    always = ink(view, ALWAYS_ENABLED)
    need = ink(view, NEED_TEXT)
    assert all(value >= ENABLED_INK for value in always), \
        f"buttons that are always enabled look greyed: {always}"
    if need_text_enabled:
        assert all(value >= ENABLED_INK for value in need), f"reset/save/quick save look greyed: {need}"
    else:
        assert all(value <= DISABLED_INK for value in need), f"reset/save/quick save look enabled: {need}"


@scenario
def window_appears(run):
    program = run.start(run.folder())
    window = program.main_window()
    view = run.view(window)

    # Japanese text is checked by reading it back: a font without these glyphs draws boxes or nothing, and
    # tesseract finds none of the expected characters in that. Each caption is read alone and at two
    # enlargements (one alone misreads a character now and then); a caption counts as read when most of
    # its characters are found, and every caption must be.
    found = {}
    for index, caption in enumerate(CAPTIONS):
        readings = [read_line(view.button_image(index), scale=scale) for scale in (2, 3)]
        found[caption] = readings
        seen = {char for char in caption if any(char in reading for reading in readings)}
        assert len(seen) * 4 >= len(caption) * 3, f"caption {caption} not recognised: OCR read {readings}"
        assert not any("&" in reading for reading in readings), f"a literal & is shown: OCR read {readings}"
    print("captions read:", found)


@scenario
def buttons_follow_text(run):
    program = run.start(run.folder())
    window = program.main_window()
    before = run.view(window)
    assert_enabled_state(before, need_text_enabled=False)
    greyed = [before.button_image(i) for i in NEED_TEXT]

    run.click_text_box(window, before)
    run.desktop.type_text("x")
    typed = run.wait_view(window, lambda v: all(value >= ENABLED_INK for value in ink(v, NEED_TEXT)),
                          "typing a character to enable reset, save and quick save")
    assert_enabled_state(typed, need_text_enabled=True)

    run.desktop.key("BackSpace")
    after = run.wait_view(window, lambda v: all(value <= DISABLED_INK for value in ink(v, NEED_TEXT)),
                          "BackSpace on the only character to disable reset, save and quick save")
    assert_enabled_state(after, need_text_enabled=False)
    for index, image in zip(NEED_TEXT, greyed):
        changed = after.button_image(index).differing_pixels(image)
        assert changed == 0, \
            f"button {CAPTIONS[index]} looks different from its first greyed state ({changed} px)"


@scenario
def reset_empties(run):
    program = run.start(run.folder())
    window = program.main_window()
    empty = run.view(window)
    empty_text = empty.text_area_image()

    run.click_text_box(window, empty)
    run.desktop.type_text("fennelpad memo 覚え書き")
    run.wait_view(window, lambda v: v.text_area_image().differing_pixels(empty_text) > 4 * CARET_PIXELS,
                  "the typed text to appear in the text box")
    run.wait_view(window, lambda v: all(value >= ENABLED_INK for value in ink(v, NEED_TEXT)),
                  "the typed text to enable reset, save and quick save")

    run.desktop.key("alt+r")
    after = run.wait_view(window, lambda v: v.text_area_image().differing_pixels(empty_text) <= CARET_PIXELS,
                          "Alt+R to empty the text box")
    assert_enabled_state(after, need_text_enabled=False)
    assert program.running(), "the program ended on reset"


def folder_state(folder):
    return {name: os.stat(os.path.join(folder.path, name)).st_mtime_ns for name in folder.entries()}


@scenario
def second_instance(run):
    folder = run.folder()
    first = run.start(folder)
    first_window = first.main_window()
    files_before = folder_state(folder)

    second = run.start(folder)
    box = second.message_box()
    second.assert_message(box, ALREADY_RUNNING)
    assert second.no_main_window(), "the second copy showed a main window"
    second.dismiss(box)
    status = second.wait_exit()
    assert status == 0, f"the second copy exited with status {status}"

    assert first.running(), "the first copy ended when the second one started"
    info = run.desktop.window_info(first_window.window)
    assert info is not None and info.viewable, "the first copy's window is gone"
    assert folder_state(folder) == files_before, "the second copy changed the program folder"


@scenario
def long_folder(run):
    base = os.path.join(run.desktop.workdir, "deep")

    too_long = run.folder(folder_with_length(base + "233", 233))
    program = run.start(too_long)
    box = program.message_box()
    program.assert_message(box, PATH_TOO_LONG)
    assert program.no_main_window(), "the main window was shown although the folder is too long"
    assert not program.tray_icon_shown(), "a tray icon was added although the folder is too long"
    program.dismiss(box)
    status = program.wait_exit()
    print(f"the program in a folder of 233 characters ended with status {status}")

    longest = run.folder(folder_with_length(base + "232", 232))
    program = run.start(longest)
    program.main_window()
    assert program.no_message_box(), "a message box was shown in a folder of 232 characters"


@scenario
def exit_button(run):
    folder = run.folder()
    # An old time stamp tells a settings file written at the end from the one laid out here.
    os.utime(folder.settings_file, (1_000_000_000, 1_000_000_000))
    program = run.start(folder)
    window = program.main_window()
    run.desktop.activate(window)
    run.desktop.key("alt+e")
    wait_until(lambda: not program.running() or not program.no_message_box(), 20,
               "Alt+E to end the program")
    assert not program.running(), "Alt+E with an empty text showed a message box instead of ending"
    status = program.wait_exit()
    assert status == 0, f"the program exited with status {status}"

    assert os.stat(folder.settings_file).st_mtime_ns != 1_000_000_000 * 10**9, \
        "ending did not write the settings file"
    with open(folder.settings_file, "rb") as settings:
        written = settings.read()
    assert written == RETURNING_USER, \
        f"a window left as it was started should store the same settings: {written!r}, not {RETURNING_USER!r}"


@scenario
def harness_selftest(run):
    """The desktop itself, driven with xmessage: a managed window, input, the tray panel, a clean end."""
    desktop = run.desktop
    assert desktop.tray_panel() is not None, "no trayer panel"
    process = desktop.spawn("xmessage", ["xmessage", "-title", "fennelpad", "-buttons", "OK:0,Cancel:3",
                                         "-default", "OK", "harness"])
    window = wait_until(lambda: next(iter(desktop.windows_named("^fennelpad$")), None), 20, "xmessage")
    frame = desktop.run("xprop", "-id", str(window.window), "_NET_FRAME_EXTENTS").stdout.decode()
    assert "=" in frame, f"openbox does not manage the window: {frame}"
    shot = desktop.capture(window)
    assert not shot.is_uniform(), "the window's picture is blank"

    # A window that the window manager moves between the look at its geometry and the screenshot (as it
    # places a window just mapped) is cut out where the screenshot has it, not from the empty screen.
    taken = desktop.screenshot
    was = desktop.window_info(window.window).geometry
    far_x = 900 if was[0] < 640 else 50  # a window as small as xmessage's does not reach its old place

    def moved_then_taken():
        desktop.screenshot = taken
        desktop.xdotool("windowmove", str(window.window), str(far_x), str(was[1]))
        wait_until(lambda: desktop.window_info(window.window).geometry != was, 10, "xmessage to be moved")
        return taken()

    desktop.screenshot = moved_then_taken
    shot = desktop.capture(window)
    assert not shot.is_uniform(), "a window moved during its capture was cut out of the screen where it was"
    assert window.x != was[0], f"the window's place {window.x} is not where it was moved to"
    desktop.activate(window)
    desktop.key("Return")
    assert process.wait(timeout=10) == 0, "Return did not press xmessage's default button"

    # A desktop left by a failing scenario ends every process it started and removes its files.
    class Failure(Exception):
        pass

    inner = Desktop()
    try:
        with inner:
            inner.spawn("xmessage", ["xmessage", "left running"])
            wait_until(lambda: inner.windows_named("^xmessage$"), 20, "xmessage on the inner desktop")
            started = inner.processes()
            socket = f"/tmp/.X11-unix/X{inner.display[1:]}"
            assert os.path.exists(socket), f"no socket {socket} for the inner display"
            raise Failure()
    except Failure:
        pass
    still_running = [f"{name} ({process.pid})" for name, process in started if process.poll() is None]
    assert not still_running, f"left running after a failure: {still_running}"
    assert not os.path.exists(socket), f"the display socket {socket} is left behind"
    assert not os.path.exists(inner.workdir), f"the work folder {inner.workdir} is left behind"
