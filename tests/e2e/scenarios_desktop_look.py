"""Scenarios of the program on the desktop as a person sees and types: Alt with a letter never types into the
memo, the captions stay legible under a dark colour scheme, and the tray shows the icon drawn for the
panel's own size, at normal and at twice the scale."""

import os
import struct
import zlib

from poll import wait_until
from program import MainWindowView
from scenarios import (CARET_PIXELS, DISABLED_INK, ENABLED_INK, NEED_TEXT, assert_enabled_state, ink,
                       scenario)
from scenarios_documents import (NOTICE_TITLE, QUICK_SAVE_BUTTON, QUICK_SAVED, answer, assert_text_file,
                                 dismiss, exit_program, hozon, quick_save_files, settings_bytes, window_titled)
from scenarios_notice import ADVERT_AREA, FOOTER_AREA, INTRO_AREA, NOTICE_DUE, NoticeView, close_notice

RESOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources")

# A dark scheme as KDE Plasma keeps it; Qt's own KDE theme reads it from the user's config folder when the
# session says it is Plasma 5. Only the fixed colours of the design may stay light under it.
KDEGLOBALS = """[General]
widgetStyle=Fusion

[Colors:Window]
BackgroundNormal=35,38,41
ForegroundNormal=239,240,241

[Colors:View]
BackgroundNormal=27,30,32
ForegroundNormal=239,240,241

[Colors:Button]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241

[Colors:Selection]
BackgroundNormal=61,174,233
ForegroundNormal=255,255,255

[Colors:Tooltip]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241
"""

# The faces of 次回起動時に見る(&A) and 閉じる(&B) inside their borders, in the notice's client area.
NOTICE_FACES = ((387, 267, 131, 35), (531, 267, 99, 35))
DARK = 80          # the scheme's backgrounds are darker than this
CAPTION_INK = 40   # a caption of a few characters has this many nearly black pixels at least
# The main window must fit the screen at twice the scale (640 x 512 logical pixels).
SMALL_WINDOW = settings_bytes(1, 7500, 5000, 0)


class DarkMainWindowView(MainWindowView):
    """The main window under a dark scheme. The dark memo runs into the button row, so the row is found by
    its white faces instead: the rows of the lower third that are mostly white, framed by a line above
    and below; the frames between the buttons are the columns dark over all those rows."""

    FACE_LEVEL = 245  # the faces are white; the window's fixed background (#f0f0f0) is not

    def _frames(self):
        image = self.image
        lower = image.height * 2 // 3
        white_rows = [y for y in range(lower, image.height)
                      if sum(1 for v in image.crop(0, y, image.width, 1).luminances() if v >= self.FACE_LEVEL)
                      * 2 > image.width]
        if not white_rows:
            raise AssertionError("no white button faces in the lower third of the main window")
        top, bottom = white_rows[0] - 1, white_rows[-1] + 1
        inner = image.crop(0, top + 2, image.width, bottom - top - 3)
        columns = [x for x in range(inner.width) if max(inner.column_luminances(x)) < self.FRAME_LEVEL]
        return top, bottom, columns


def dark_view(run, window):
    def probe():
        try:
            return DarkMainWindowView(run.desktop.capture(window))
        except AssertionError:
            return None

    return wait_until(probe, 10, "the main window to be drawn with its row of buttons")


def use_dark_scheme(desktop):
    config = os.path.join(desktop.workdir, "config")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "kdeglobals"), "w", encoding="ascii") as out:
        out.write(KDEGLOBALS)
    desktop.env.update(XDG_CONFIG_HOME=config, XDG_CURRENT_DESKTOP="KDE", KDE_SESSION_VERSION="5",
                       KDE_FULL_SESSION="true")


def commonest_luminance(image):
    counts = {}
    for value in image.luminances():
        counts[value] = counts.get(value, 0) + 1
    return max(counts, key=counts.get)


# --- Alt and the memo ------------------------------------------------------------------------------------

@scenario
def alt_letters_never_type(run):
    """Alt+K (the access key of the disabled 簡単保存) and Alt+Z (no button's) put nothing in an empty
    memo; Alt+K on the enabled button saves and types nothing either."""
    folder = run.folder()
    program = run.start(folder)
    window = program.main_window()
    empty = run.view(window)
    assert_enabled_state(empty, need_text_enabled=False)

    run.click_text_box(window, empty)
    run.desktop.key("alt+k", "alt+z", "alt+shift+z")
    # Keys arrive in order: once one typed "x" is gone again the memo is empty only if the Alt keys
    # typed nothing.
    run.desktop.type_text("x")
    run.wait_view(window, lambda v: all(value >= ENABLED_INK for value in ink(v, NEED_TEXT)),
                  "a typed x to enable reset, save and quick save")
    run.desktop.key("BackSpace")
    after = run.wait_view(window, lambda v: all(value <= DISABLED_INK for value in ink(v, NEED_TEXT)),
                          "BackSpace to empty the memo again (the Alt keys must have typed nothing)")
    changed = after.text_area_image().differing_pixels(empty.text_area_image())
    assert changed <= CARET_PIXELS, f"the empty memo shows {changed} pixels more than at the start"

    run.desktop.type_text("x")
    run.wait_view(window, lambda v: v.caption_ink(QUICK_SAVE_BUTTON) >= ENABLED_INK,
                  "a typed x to enable quick save")
    run.desktop.key("alt+k")
    answer(program, program.message_box(), QUICK_SAVED, "Return")
    files = quick_save_files(folder)
    assert len(files) == 1, f"Alt+K should save once: {sorted(files)}"
    assert_text_file(os.path.join(hozon(folder), files.pop()), "x")
    run.wait_view(window, lambda v: v.caption_ink(QUICK_SAVE_BUTTON) <= DISABLED_INK,
                  "quick save to be disabled after saving")
    # Unsaved text would bring the question whether to save; the memo is still exactly what was saved.
    exit_program(run, program, window)


# --- a dark colour scheme --------------------------------------------------------------------------------

@scenario
def dark_scheme_keeps_captions_dark_on_white(run):
    use_dark_scheme(run.desktop)
    folder = run.folder(settings=None)
    program = run.start(folder)

    box = program.message_box()
    level = commonest_luminance(run.desktop.capture(box))
    assert level < DARK, f"the message box is not dark (luminance {level}): the dark scheme did not apply"
    dismiss(program, box)

    notice = window_titled(run, program, NOTICE_TITLE)
    run.desktop.activate(notice)

    regions = (("intro", INTRO_AREA), ("advert", ADVERT_AREA), ("footer", FOOTER_AREA),
               ("first button", NOTICE_FACES[0]), ("second button", NOTICE_FACES[1]))

    def legible(view):
        for _, region in regions:
            part = view.area(region)
            if commonest_luminance(part) < 240 or part.count_darker_than(96) < CAPTION_INK:
                return False
        return True

    try:
        wait_until(lambda: legible(NoticeView(run, notice)), 10,
                   "the notice's labels and buttons to be drawn black on white")
    except AssertionError:
        view = NoticeView(run, notice)
        raise AssertionError("notice regions (background, dark pixels): " + ", ".join(
            f"{name} {commonest_luminance(view.area(r))} {view.area(r).count_darker_than(96)}"
            for name, r in regions)) from None

    window = close_notice(run, program, notice, "alt+b")
    view = dark_view(run, window)
    assert_enabled_state(view, need_text_enabled=False)
    level = commonest_luminance(view.text_area_image())
    assert level < DARK, f"the memo is not dark (luminance {level}): it should follow the scheme"


# --- the notice's frame ----------------------------------------------------------------------------------

# Frame1 of the notice, in its client area: 240,960 and 9255 x 2895 twips.
NOTICE_FRAME = (16, 64, 617, 193)
FRAME_LINE = 200  # the frame's edge is darker than this, the background around it white


@scenario
def notice_frame_drawn_as_on_windows(run):
    """The notice's frame ホームページ looks as the Windows program draws it: a line around the box on the
    window's white, its top edge running through the middle of the title, and white inside the box."""
    program = run.start(run.folder(settings=NOTICE_DUE))
    notice = window_titled(run, program, NOTICE_TITLE)
    run.desktop.activate(notice)
    left, top, width, height = NOTICE_FRAME

    def drawn():
        # The top edge: the first row with a line across the box right of where the title can reach.
        view = NoticeView(run, notice)
        for y in range(top, top + height // 2):
            if all(v < FRAME_LINE for v in view.image.crop(left + 120, y, width - 130, 1).luminances()):
                return view, y
        return None

    view, edge = wait_until(drawn, 10, "the notice's frame drawn with its top edge")
    image = view.image
    title = image.crop(left + 8, top, 80, 2 * (edge - top) + 2)
    middle = edge - top
    ink_above = sum(1 for y in range(middle) for v in title.crop(0, y, title.width, 1).luminances() if v < 128)
    ink_below = sum(1 for y in range(middle + 2, title.height)
                    for v in title.crop(0, y, title.width, 1).luminances() if v < 128)
    assert ink_above > 10 and ink_below > 10, \
        f"the title should stand in the top edge (row {edge}): {ink_above} dark pixels above it, {ink_below} below"
    assert all(v >= 250 for v in image.crop(left, top, 4, edge - top).luminances()), \
        "something is drawn above the box beside the title"
    inside = image.crop(left + 4, edge + 4, width - 8, top + height - edge - 8)
    counts = {}
    for i in range(0, len(inside.rgb), 3):
        colour = inside.rgb[i:i + 3]
        counts[colour] = counts.get(colour, 0) + 1
    commonest = tuple(max(counts, key=counts.get))
    assert commonest == (255, 255, 255), f"the inside of the frame is {commonest}, not the window's white"
    left_edge = image.crop(left, edge + 2, 1, top + height - edge - 4).luminances()
    assert all(v < FRAME_LINE for v in left_edge), "the frame's left edge is not drawn down to the bottom"
    window = close_notice(run, program, notice, "alt+b")
    exit_program(run, program, window)


# --- the tray icon ---------------------------------------------------------------------------------------

def read_png(path):
    """The pictures draw.py writes: 8-bit indexed or RGBA, unfiltered rows. Returns (size, RGBA rows)."""
    with open(path, "rb") as source:
        data = source.read()
    pos, chunks, idat = 8, {}, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IDAT":
            idat += body
        else:
            chunks[kind] = body
        pos += 12 + length
    size, _, _, colour_type = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    raw = zlib.decompress(idat)
    channels = 4 if colour_type == 6 else 1
    stride = 1 + size * channels
    palette, alpha = chunks.get(b"PLTE", b""), chunks.get(b"tRNS", b"")
    rows = []
    for y in range(size):
        line = raw[y * stride + 1:(y + 1) * stride]
        if channels == 4:
            rows.append([tuple(line[x * 4:x * 4 + 4]) for x in range(size)])
        else:
            rows.append([tuple(palette[3 * i:3 * i + 3]) + ((alpha[i] if i < len(alpha) else 255),)
                         for i in line])
    return size, rows


def find_icon(image, size):
    """Where the committed picture of `size` pixels shows unscaled in the image (every opaque pixel
    exactly), as (x, y), or None."""
    _, rows = read_png(os.path.join(RESOURCES, f"fennelpad-{size}.png"))
    opaque = [(x, y, pixel[:3]) for y, row in enumerate(rows) for x, pixel in enumerate(row) if pixel[3] == 255]
    for top in range(image.height - size + 1):
        for left in range(image.width - size + 1):
            if all(image.pixel(left + x, top + y) == rgb for x, y, rgb in opaque):
                return left, top
    return None


def embedded_icon(run, program):
    """The program's window inside the tray panel: the icon as the panel sized it."""
    panel = run.desktop.tray_panel()
    if panel is None:
        return None
    for window in run.desktop.search("--pid", str(program.pid)):
        info = run.desktop.window_info(window)
        if (info and info.viewable and panel.x <= info.x and info.x + info.width <= panel.x + panel.width
                and panel.y <= info.y and info.y + info.height <= panel.y + panel.height):
            return info
    return None


def assert_tray_icon_crisp(run, program):
    icon = wait_until(lambda: embedded_icon(run, program), 30, "the tray icon in the panel")
    # The icon fills the height of the place the panel gave it (its width, if narrower): the picture
    # drawn for that size must show pixel for pixel, centred, never one scaled from another size.
    size = min(icon.width, icon.height)

    def probe():
        shown = embedded_icon(run, program)
        if shown is None:
            return None
        image = run.desktop.screenshot().crop(shown.x, shown.y, shown.width, shown.height)
        place = find_icon(image, size)
        return (place, shown) if place else None

    place, shown = wait_until(probe, 10, f"the {size}-pixel icon to show unscaled in the tray")
    left, top = place
    assert abs(left - (shown.width - size) // 2) <= 1 and abs(top - (shown.height - size) // 2) <= 1, \
        f"the icon sits at {place} in a place of {shown.width}x{shown.height} pixels: not centred"
    # A panel gives each icon a square slot of its height; a wider one pushes the next icon away.
    assert shown.width == shown.height, f"the icon's place in the tray is {shown.width}x{shown.height}, not square"
    assert place == ((shown.width - size) // 2, (shown.height - size) // 2), \
        f"the icon sits at {place} in a place of {shown.width}x{shown.height} pixels: not centred"
    print(f"tray: the {size}-pixel icon at {place} of a {shown.width}x{shown.height} place")


@scenario
def tray_icon_drawn_for_the_panel(run):
    program = run.start(run.folder())
    assert_tray_icon_crisp(run, program)


@scenario
def tray_icon_drawn_for_the_panel_at_twice_the_scale(run):
    run.desktop.env["QT_SCALE_FACTOR"] = "2"
    program = run.start(run.folder(settings=SMALL_WINDOW))
    assert_tray_icon_crisp(run, program)


@scenario
def tray_icon_drawn_for_the_panel_at_192_dpi(run):
    """Twice the scale as a desktop sets it for every program: Xft.dpi 192 in the X resources."""
    run.desktop.run("xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER", "Xft.dpi:\t192\n")
    program = run.start(run.folder(settings=SMALL_WINDOW))
    assert_tray_icon_crisp(run, program)
