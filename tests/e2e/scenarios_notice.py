"""Scenarios of the notice window 広告: what it shows, how the banner and the reaction line follow the
pointer, which closes it refuses, what its two buttons store, and the banner's link to the home page."""

import os
import re
import time

from desktop import SCREEN_HEIGHT, SCREEN_WIDTH
from ocr import common_length, read_block, reads_like
from poll import wait_until
from scenarios import scenario
from scenarios_documents import (NOTICE_TITLE, SETTINGS_MISSING, HandlerStandIn, answer,
                                 assert_settings, click_close_box, window_titled, exit_program,
                                 main_windows, settings_bytes, settled, wait_gone, wm_state)
from scenarios_window import frame_extents, frame_rectangle, wm_round_trip

DEFAULT_HOME_PAGE = "https://fennelpad.example.org/"

# A returning user who asked to see the notice again: it is due, and no warning comes first.
NOTICE_DUE = settings_bytes(0, 10305, 6000, 0)

INTRO = ("このソフトウェアはフリーでお使い頂けますが、お気が向きましたら"
         "下記の作者ホームページも訪れて頂けるとありがたいです。")
ADVERT = "ポイント貯めてお小遣いをゲットできます。"
FIRST_START_ONLY = "※このウインドウは初回起動時にのみ表示されます。次回は表示されないのでヨロシクね！"
BUTTONS = "次回起動時に見る閉じる"
CHEER = "わーい"
PLEAD = "見てくれないの"

# Where the window's parts lie in its client area, in pixels at 96 dpi (15 twips a pixel).
INTRO_AREA = (8, 16, 617, 41)
ADVERT_AREA = (296, 112, 321, 113)
REACTION_AREA = (32, 256, 313, 25)
BUTTON_AREA = (384, 264, 249, 41)
FOOTER_AREA = (16, 312, 497, 17)
BANNER_HOME = (32, 88)
BANNER_SIZE = (250, 150)
BANNER_SHIFT = (-3, 3)          # 50 twips left and down
BANNER_SEARCH = (20, 78, 272, 172)  # inside the frame, around both places of the banner
ON_FRAME = (450, 245)           # in the frame, below the advertising text
ON_BACKGROUND = (580, 325)      # the window's own background, below the buttons
ON_CLOSE_BUTTON = (580, 284)    # 閉じる(&B)
ON_BANNER = (150, 160)


def home_page(binary):
    """The address the program was built with: the build tree's FENNELPAD_HOME_PAGE, or the default."""
    folder = os.path.dirname(os.path.realpath(binary))
    while True:
        cache = os.path.join(folder, "CMakeCache.txt")
        if os.path.exists(cache):
            with open(cache, encoding="utf-8", errors="replace") as source:
                for line in source:
                    match = re.match(r"FENNELPAD_HOME_PAGE:[A-Z]+=(.*)$", line.rstrip("\n"))
                    if match:
                        return match.group(1)
            return DEFAULT_HOME_PAGE
        parent = os.path.dirname(folder)
        if parent == folder:
            return DEFAULT_HOME_PAGE
        folder = parent


class NoticeView:
    """A screenshot of the notice window's client area."""

    def __init__(self, run, window):
        self.image = run.desktop.capture(window)

    def area(self, region):
        return self.image.crop(*region)

    def reads(self, region, expected, scales=(2, 3)):
        readings = [read_block(self.area(region), scale=scale) for scale in scales]
        return any(reads_like(expected, reading) for reading in readings), readings

    def banner(self):
        """The banner's place (left, top, width, height): the box of everything that differs clearly from
        the frame's background around it."""
        region = self.area(BANNER_SEARCH)
        counts = {}
        for i in range(0, len(region.rgb), 3):
            colour = region.rgb[i:i + 3]
            counts[colour] = counts.get(colour, 0) + 1
        background = max(counts, key=counts.get)
        xs, ys = [], []
        for y in range(region.height):
            for x in range(region.width):
                pixel = region.pixel(x, y)
                if max(abs(a - b) for a, b in zip(pixel, background)) > 60:
                    xs.append(x)
                    ys.append(y)
        if not xs:
            return None
        left, top = min(xs) + BANNER_SEARCH[0], min(ys) + BANNER_SEARCH[1]
        return left, top, max(xs) + BANNER_SEARCH[0] - left + 1, max(ys) + BANNER_SEARCH[1] - top + 1

    def banner_image(self, place):
        return self.image.crop(place[0], place[1], *BANNER_SIZE)

    def reaction_ink(self):
        return self.area(REACTION_AREA).count_darker_than(128)


def point(run, window, spot):
    run.desktop.xdotool("mousemove", str(window.x + spot[0]), str(window.y + spot[1]))


def wait_notice(run, window, condition, what, timeout=10):
    def probe():
        view = NoticeView(run, window)
        return view if condition(view) else None
    return wait_until(probe, timeout, what, interval=0.25)


def banner_at(left, top):
    return lambda view: view.banner() == (left, top) + BANNER_SIZE


def shows_cheer(view):
    readings = [read_block(view.area(REACTION_AREA), scale=scale) for scale in (2, 3)]
    return any(common_length(CHEER, reading) >= 2 for reading in readings)


def shows_plead(view):
    readings = [read_block(view.area(REACTION_AREA), scale=scale) for scale in (2, 3)]
    return any(common_length(PLEAD, reading) >= 5 for reading in readings)


def notice_window(run, program):
    notice = window_titled(run, program, NOTICE_TITLE)
    run.desktop.activate(notice)
    return notice


def assert_main_window_hidden(run, program):
    assert program.no_main_window(), "the main window is on screen beside the notice"
    assert all(wm_state(run, info) is None for info in main_windows(program)), \
        "the main window is not withdrawn while the notice is shown"


def close_notice(run, program, notice, key):
    """Closes the notice with one of its buttons; the main window comes back (minimised, as it was left
    by the start) and then onto the screen from the tray icon."""
    run.desktop.activate(notice)
    run.desktop.key(key)
    wait_gone(run, notice, f"{key} to close the notice")
    wait_until(lambda: any(wm_state(run, info) for info in main_windows(program)), 10,
               "the main window to be shown again when the notice closes")
    assert program.tray_icon_shown(), "closing the notice removed the tray icon"
    return program.main_window()


def assert_no_notice(run, program):
    window = program.main_window()
    assert program.no_message_box(), "a message box was shown at a start with a settings file"
    assert not run.desktop.windows_named(f"^{NOTICE_TITLE}$", pid=program.pid), \
        "the notice was shown although it was already seen"
    return window


@scenario
def notice_first_start(run):
    folder = run.folder(settings=None)
    program = run.start(folder)
    box = program.message_box()
    answer(program, box, SETTINGS_MISSING, "Return")

    notice = notice_window(run, program)
    assert (notice.width, notice.height) == (650, 340), f"the notice's client area is {notice}"
    assert_main_window_hidden(run, program)

    view = NoticeView(run, notice)
    for what, region, expected in (("introduction", INTRO_AREA, INTRO), ("advert", ADVERT_AREA, ADVERT),
                                   ("buttons", BUTTON_AREA, BUTTONS),
                                   ("footer", FOOTER_AREA, FIRST_START_ONLY)):
        found, readings = view.reads(region, expected)
        assert found, f"the notice's {what} should read {expected!r}; OCR read {readings}"
    assert view.reaction_ink() == 0, "the reaction line is not empty at the start"
    place = view.banner()
    assert place == BANNER_HOME + BANNER_SIZE, f"the banner should fill {BANNER_HOME + BANNER_SIZE}: {place}"
    banner = view.banner_image(BANNER_HOME)
    background = view.area(BANNER_SEARCH).pixel(0, 0)
    plain = sum(1 for y in range(banner.height) for x in range(banner.width)
                if max(abs(a - b) for a, b in zip(banner.pixel(x, y), background)) <= 8)
    assert plain < banner.width * banner.height // 5, \
        f"{plain} of the banner's pixels look like the background: no picture"

    # The close box and Alt+F4 are refused. The pointer's effect afterwards shows that the program has
    # handled the close requests by then.
    run.desktop.key("alt+F4")
    point(run, notice, ON_BANNER)
    moved = wait_notice(run, notice, banner_at(BANNER_HOME[0] + BANNER_SHIFT[0],
                                               BANNER_HOME[1] + BANNER_SHIFT[1]),
                        "the banner to shift under the pointer")
    assert moved.banner_image(moved.banner()[:2]).differing_pixels(banner, tolerance=0) == 0, \
        "the shifted banner shows a different picture"
    wait_notice(run, notice, shows_cheer, "the cheer under the frame")
    assert run.desktop.window_info(notice.window).viewable, "Alt+F4 closed the notice"

    click_close_box(run, notice)
    point(run, notice, ON_FRAME)
    wait_notice(run, notice, lambda v: banner_at(*BANNER_HOME)(v) and v.reaction_ink() == 0,
                "the pointer on the frame to put the banner back and empty the reaction line")
    assert run.desktop.window_info(notice.window).viewable, "the close box closed the notice"

    point(run, notice, ON_CLOSE_BUTTON)
    wait_notice(run, notice, shows_plead, "the plea when the pointer is on 閉じる before any visit")
    point(run, notice, ON_BACKGROUND)
    wait_notice(run, notice, lambda v: v.reaction_ink() == 0, "the window's background to empty the line")

    window = close_notice(run, program, notice, "alt+b")
    exit_program(run, program, window)
    assert_settings(folder, settings_bytes(1, on_top=0))

    program = run.start(folder)
    window = assert_no_notice(run, program)
    exit_program(run, program, window)


@scenario
def notice_see_again_next_start(run):
    folder = run.folder(settings=NOTICE_DUE)
    program = run.start(folder)
    notice = notice_window(run, program)
    assert_main_window_hidden(run, program)
    window = close_notice(run, program, notice, "alt+a")
    exit_program(run, program, window)
    # "Again" is stored as 0, the value that shows the notice.
    assert_settings(folder, NOTICE_DUE)

    program = run.start(folder)
    notice = notice_window(run, program)
    assert program.no_message_box(), "a message box came with the notice"
    window = close_notice(run, program, notice, "alt+b")
    exit_program(run, program, window)
    assert_settings(folder, settings_bytes(1, 10305, 6000, 0))

    program = run.start(folder)
    window = assert_no_notice(run, program)
    exit_program(run, program, window)


@scenario
def notice_banner_opens_home_page(run):
    handler = HandlerStandIn(run)
    address = home_page(run.binary)
    folder = run.folder(settings=NOTICE_DUE)
    program = run.start(folder)
    notice = notice_window(run, program)

    run.desktop.click(notice.x + ON_BANNER[0], notice.y + ON_BANNER[1])
    calls = handler.wait_calls(1)
    assert calls == [[address]], f"the banner should open {address!r} alone, the handler got {calls}"
    assert program.no_message_box(), "a message box came up after the banner click"
    # The click puts the banner back where it belongs; the cheer of the pointer's arrival stays.
    view = wait_notice(run, notice, banner_at(*BANNER_HOME), "the banner back in its place after the click")
    assert shows_cheer(view), "the reaction line lost the cheer on the click"

    # After a visit the close button no longer pleads.
    point(run, notice, ON_BACKGROUND)
    wait_notice(run, notice, lambda v: v.reaction_ink() == 0, "the window's background to empty the line")
    point(run, notice, ON_CLOSE_BUTTON)
    settled(run, notice)
    view = NoticeView(run, notice)
    assert view.reaction_ink() == 0, "the close button pleads although the home page was visited"
    assert len(handler.calls()) == 1, f"one click opened the page more than once: {handler.calls()}"

    window = close_notice(run, program, notice, "alt+b")
    exit_program(run, program, window)
    assert_settings(folder, settings_bytes(1, 10305, 6000, 0))


@scenario
def notice_comes_back_from_a_minimise(run):
    """The notice has no minimise button, and without a task bar nothing would bring it back once minimised:
    the window manager's minimise (WM_CHANGE_STATE, as xdotool windowminimize sends it) is undone, and its
    two buttons are in reach again."""
    folder = run.folder(settings=NOTICE_DUE)
    program = run.start(folder)
    notice = notice_window(run, program)
    assert wm_state(run, notice) == "Normal"

    run.desktop.xdotool("windowminimize", str(notice.window))
    wm_round_trip(run.desktop, "after-the-minimise")

    def back():
        info = run.desktop.window_info(notice.window)
        return info is not None and info.viewable and wm_state(run, notice) == "Normal"

    wait_until(back, 10, "the minimised notice to be back on the screen, not iconic")
    view = NoticeView(run, notice)
    found, readings = view.reads(BUTTON_AREA, BUTTONS)
    assert found, f"the notice's buttons should read {BUTTONS!r} after the minimise; OCR read {readings}"
    window = close_notice(run, program, notice, "alt+b")
    exit_program(run, program, window)
    assert_settings(folder, settings_bytes(1, 10305, 6000, 0))


@scenario
def notice_opens_centred(run):
    """The notice opens with its frame centred on the screen, as start-up places it: half the screen less
    half the outer size, each in twips, the frame being the one the window manager puts around this
    fixed-size window."""
    program = run.start(run.folder(settings=NOTICE_DUE))
    notice = notice_window(run, program)
    wait_until(lambda: frame_extents(run.desktop, notice.window), 10, "the notice framed")
    x, y, width, height = frame_rectangle(run.desktop, notice)
    print(f"the notice's frame: {width}x{height} at {x},{y}; extents {frame_extents(run.desktop, notice.window)}")
    # Pixels of 15 twips; the place in pixels rounds half to even, as Python's round does.
    expected = (round((SCREEN_WIDTH - width) / 2), round((SCREEN_HEIGHT - height) / 2))
    assert (x, y) == expected, f"the notice's frame is at {x},{y}, not centred at {expected[0]},{expected[1]}"
    window = close_notice(run, program, notice, "alt+b")
    exit_program(run, program, window)
