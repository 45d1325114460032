"""Scenarios of the main window's behaviour: the tray icon, minimising, always on top and the minimum size.

The X server is asked directly what a person would see: whether the main window is mapped (xwininfo),
its window-manager state and frame (xprop), the stacking order, and which windows sit in the trayer panel.
"""

import os
import re
import signal
import sys
import time

from desktop import ToolError
from ocr import read_line, reads_like
from poll import WaitTimeout, wait_until
from program import RETURNING_USER
from scenarios import CARET_PIXELS, scenario

ARTIFACTS = os.environ.get("FENNELPAD_E2E_ARTIFACTS",
                           os.path.join(os.path.dirname(os.path.abspath(__file__)), "artifacts"))

TWIPS_PER_PIXEL = 15  # the desktop runs at 96 dpi
MINIMUM_OUTER = (687, 400)  # 10305 x 6000 twips
ON_TOP = "手前解除"
NOT_ON_TOP = "常に手前"
ABOVE = "_NET_WM_STATE_ABOVE"
HIDDEN_STATE = "_NET_WM_STATE_HIDDEN"
OLD_TIME = 1_000_000_000  # a time stamp that no write of a scenario leaves behind


# --- pictures kept for a person to look at -----------------------------------------------------------------


def keep_picture(image, name):
    """Saves a picture under the artifacts folder with a fixed name, replacing the last run's."""
    os.makedirs(ARTIFACTS, exist_ok=True)
    path = os.path.join(ARTIFACTS, name + ".png")
    partial = f"{path}.{os.getpid()}"
    image.save_png(partial)
    os.replace(partial, path)  # scenarios running side by side never leave half a file
    print("picture kept:", path)
    return path


# --- what the X server knows about a window ----------------------------------------------------------------


def xprop_text(desktop, window, *properties):
    result = desktop.run("xprop", "-id", str(window), *properties, check=False)
    return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else ""


def map_state(desktop, window):
    """IsUnMapped, IsUnviewable or IsViewable; None when the window no longer exists."""
    result = desktop.run("xwininfo", "-id", str(window), check=False)
    match = re.search(r"Map State:\s+(\w+)", result.stdout.decode("utf-8", "replace"))
    return match.group(1) if result.returncode == 0 and match else None


def wm_states(desktop, window):
    return set(re.findall(r"_NET_WM_STATE_[A-Z_]+", xprop_text(desktop, window, "_NET_WM_STATE")))


def frame_extents(desktop, window):
    """(left, right, top, bottom) of the window manager's frame, or None while the window has none."""
    match = re.search(r"= (\d+), (\d+), (\d+), (\d+)", xprop_text(desktop, window, "_NET_FRAME_EXTENTS"))
    return tuple(int(value) for value in match.groups()) if match else None


def frame_rectangle(desktop, window):
    """The frame around a managed window as (x, y, width, height) on screen."""
    info = desktop.window_info(window.window)
    left, right, top, bottom = frame_extents(desktop, window.window)
    return info.x - left, info.y - top, info.width + left + right, info.height + top + bottom


def outer_size(desktop, window):
    _, _, width, height = frame_rectangle(desktop, window)
    return width, height


def stacking_order(desktop):
    """The managed windows from bottom to top, as the window manager stacks them."""
    text = desktop.run("xprop", "-root", "_NET_CLIENT_LIST_STACKING").stdout.decode()
    return [int(value, 16) for value in re.findall(r"0x[0-9a-f]+", text)]


def title_buttons(desktop, window):
    """The buttons in the title bar of a window's frame, left to right, as (x, y, width, height).

    openbox draws each button as a small square window in the title bar; its default title layout puts
    iconify, maximise and close at the right end, in that order. Buttons the layout leaves out sit
    unmapped at the left corner, so only the right half of the bar counts.
    """
    frame_x, frame_y, frame_width, _ = frame_rectangle(desktop, window)
    top = frame_extents(desktop, window.window)[2]
    buttons = {}
    for line in tree_lines(desktop, frame_of(desktop, window.window)):
        match = re.search(r"\s(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$", line)
        if not match:
            continue
        width, height, x, y = (int(value) for value in match.groups())
        if (width == height and 8 <= width <= top and frame_y <= y and y + height <= frame_y + top
                and x > frame_x + frame_width // 2):
            buttons[x] = (x, y, width, height)
    return [buttons[x] for x in sorted(buttons)]


def tree_lines(desktop, window):
    return desktop.run("xwininfo", "-tree", "-id", str(window)).stdout.decode("utf-8", "replace").splitlines()


def frame_of(desktop, window):
    """The top-level ancestor of a window: the window manager's frame around it."""
    while True:
        text = "\n".join(tree_lines(desktop, window))
        root = int(re.search(r"Root window id: (0x[0-9a-f]+)", text).group(1), 16)
        parent = int(re.search(r"Parent window id: (0x[0-9a-f]+)", text).group(1), 16)
        if parent == root:
            return window
        window = parent


def wm_round_trip(desktop, title):
    """Returns once the window manager has handled what was sent to it before: it handles its requests in
    order, so by the time it has mapped a new window of another program it is through with them."""
    desktop.spawn(title, ["xmessage", "-title", title, "-geometry", "200x100+0+900", title])
    wait_until(lambda: desktop.windows_named(f"^{title}$"), 20, f"the window {title} on screen")


def click_at_centre(desktop, rectangle):
    x, y, width, height = rectangle
    desktop.click(x + width // 2, y + height // 2)


def drag(desktop, start, end, steps=10):
    """A press, a movement in small steps and a release, as a hand on the mouse makes it."""
    (x0, y0), (x1, y1) = start, end
    args = ["mousemove", str(x0), str(y0), "sleep", "0.2", "mousedown", "1", "sleep", "0.2"]
    for step in range(1, steps + 1):
        args += ["mousemove", str(x0 + (x1 - x0) * step // steps), str(y0 + (y1 - y0) * step // steps),
                 "sleep", "0.05"]
    args += ["sleep", "0.3", "mouseup", "1"]
    desktop.xdotool(*args)


# --- the program's windows and its tray icon ---------------------------------------------------------------


def main_windows(program):
    """The program's main window, mapped or not. Its id may change over its life, so it is looked up
    afresh each time."""
    found = program.desktop.windows_named("^fennelpad$", pid=program.pid, viewable_only=False)
    return [info for info in found if info.is_normal]


def tray_icons(program):
    """The program's windows that trayer shows: embedded somewhere below its panel and viewable."""
    desktop = program.desktop
    panel = desktop.tray_panel()
    if panel is None:
        return []
    found = []
    for line in tree_lines(desktop, panel.window):
        match = re.match(r"\s+(0x[0-9a-f]+)\s", line)
        if match:
            info = desktop.window_info(int(match.group(1), 16))
            if info and info.pid == program.pid and info.viewable and info.width >= 16:
                found.append(info)
    return found


def assert_alive(program):
    assert program.running(), \
        f"the program exited with status {program.process.returncode}; its output:\n{program.log()}"


def assert_no_message_box(program, when):
    assert program.no_message_box(), f"a message box is shown {when}"


def wait_in_tray(program, what, timeout=30):
    """Waits until the icon is in the tray and the main window is unmapped; returns the icon."""

    def probe():
        assert_alive(program)
        assert_no_message_box(program, f"while waiting for {what}")
        windows = main_windows(program)
        icons = tray_icons(program)
        if windows and icons and all(map_state(program.desktop, w.window) == "IsUnMapped" for w in windows):
            return icons[0]
        return None

    return wait_until(probe, timeout, what, interval=0.2)


def settled_tray_icon(program, what):
    """The icon in the tray once the panel has stopped moving it: a panel that sizes itself to its icons
    moves an icon it has just taken, and a click at where it was a moment ago misses it."""
    seen = [None]

    def probe():
        icon = wait_in_tray(program, what)
        place = icon_rectangle(icon)
        if place == seen[0]:
            return icon
        seen[0] = place
        return None

    return wait_until(probe, 30, what, interval=0.2)


def restore_from_tray(program):
    """Clicks the tray icon once and waits for the main window on screen with the icon gone."""
    icon = settled_tray_icon(program, "the icon to click")
    panel = program.desktop.tray_panel()
    click_at_centre(program.desktop, icon_rectangle(icon))

    def probe():
        assert_alive(program)
        shown = [info for info in main_windows(program) if info.viewable]
        return shown[0] if shown and not tray_icons(program) else None

    try:
        window = wait_until(probe, 20, "a left click on the tray icon to show the window and remove the icon",
                            interval=0.2)
    except WaitTimeout:
        print(f"clicked {icon} in {panel}\n{tray_report(program)}", file=sys.stderr)
        raise
    hidden = wm_states(program.desktop, window.window) & {"_NET_WM_STATE_HIDDEN"}
    assert not hidden, f"the restored window is still marked {hidden}"
    return window


def tray_report(program):
    """What the X server holds now of the trayer panel, the windows below it and every window of the
    program: where each is, whether it is mapped, its parent, and what it asks of the window manager."""
    desktop = program.desktop

    def tree(window):  # a window may go between the search and the look
        try:
            return tree_lines(desktop, window)
        except ToolError:
            return []

    lines = [f"panel: {desktop.tray_panel()}"]
    for window in desktop.search("--class", "^trayer$"):
        lines.append(f"trayer window: {desktop.window_info(window)}")
        for line in tree(window):
            match = re.match(r"\s+(0x[0-9a-f]+)\s", line)
            if match:
                child = int(match.group(1), 16)
                lines.append(f"    {line.strip()}: {desktop.window_info(child)} {map_state(desktop, child)}")
    for window in desktop.search("--pid", str(program.pid)):
        parent = re.search(r"Parent window id: (0x[0-9a-f]+)", "\n".join(tree(window)))
        asks = xprop_text(desktop, window, "WM_STATE", "_NET_WM_STATE", "WM_HINTS", "_XEMBED_INFO")
        lines.append(f"program window: {desktop.window_info(window)} {map_state(desktop, window)}"
                     f" parent {parent.group(1) if parent else None}: {' '.join(asks.split())}")
    return "\n".join(lines)


def icon_rectangle(icon):
    return icon.x, icon.y, icon.width, icon.height


def wait_layout_for(run, window, what):
    """Waits until the button row sits at the bottom of the client area, as a layout for its size puts it
    (8 pixels above the bottom edge), and returns that view."""
    return run.wait_view(window, lambda view: window.height - 16 <= view.row_bottom < window.height, what)


def set_client_size(run, program, width, height):
    run.desktop.xdotool("windowsize", str(main_windows(program)[0].window), str(width), str(height))

    def probe():
        window = next((w for w in main_windows(program) if w.viewable), None)
        return window if window and (window.width, window.height) == (width, height) else None

    return wait_until(probe, 10, f"the window to take the client size {width}x{height}")


def exit_with_alt_e(run, program):
    window = next(w for w in main_windows(program) if w.viewable)
    run.desktop.activate(window)
    run.desktop.key("alt+e")
    status = program.wait_exit()
    assert status == 0, f"the program exited with status {status}"


def settings_lines(folder):
    with open(folder.settings_file, "rb") as settings:
        return settings.read().split(b"\r\n")


def age_settings(folder):
    os.utime(folder.settings_file, (OLD_TIME, OLD_TIME))


def settings_written(folder):
    return os.stat(folder.settings_file).st_mtime_ns != OLD_TIME * 10**9


# --- scenarios ---------------------------------------------------------------------------------------------


@scenario
def start_up_in_tray(run):
    desktop = run.desktop
    program = run.start(run.folder())
    icon = wait_in_tray(program, "start-up to end with the icon in the tray and the main window unmapped")
    assert len(main_windows(program)) == 1, f"expected one main window: {main_windows(program)}"

    shot = desktop.screenshot()
    assert not shot.crop(*icon_rectangle(icon)).is_uniform(), "the tray icon is drawn blank"
    panel = desktop.tray_panel()
    keep_picture(shot.crop(panel.x, panel.y, panel.width, panel.height).scaled(4), "tray-with-icon")

    window = restore_from_tray(program)
    assert map_state(desktop, window.window) == "IsViewable"
    assert program.tray_icon_shown() is False, "the trayer panel still holds an icon after the restore"
    picture = desktop.capture(window)
    keep_picture(picture, "window-restored-from-tray")
    view = run.view(window)
    view.button(6)  # the seven buttons are on screen
    assert_no_message_box(program, "after the restore")


# Two ways a person minimises the window: the window manager's own request, and its title-bar button.
def minimise_by_request(run, window):
    run.desktop.xdotool("windowminimize", str(window.window))


def minimise_by_button(run, window):
    buttons = title_buttons(run.desktop, window)
    assert len(buttons) >= 3, f"expected iconify, maximise and close in the title bar: {buttons}"
    click_at_centre(run.desktop, buttons[-3])


@scenario
def minimise_to_tray(run):
    desktop = run.desktop
    program = run.start(run.folder())
    restore_from_tray(program)
    # A size of its own and some text, so that "the last layout" is not the one of the start.
    window = set_client_size(run, program, 900, 560)
    view = wait_layout_for(run, window, "the layout for 900x560")
    run.click_text_box(window, view)
    desktop.type_text("kept while in the tray")
    run.wait_view(window, lambda v: v.text_area_image().differing_pixels(view.text_area_image())
                  > 4 * CARET_PIXELS, "the typed text to appear")

    for name, minimise in (("xdotool windowminimize", minimise_by_request),
                           ("the title bar's iconify button", minimise_by_button)):
        window = next(w for w in main_windows(program) if w.viewable)
        before = run.view(window)
        minimise(run, window)
        wait_in_tray(program, f"{name} to put the icon back and unmap the window")
        restored = restore_from_tray(program)
        assert (restored.width, restored.height) == (window.width, window.height), \
            f"after {name} the window came back {restored.width}x{restored.height}," \
            f" not {window.width}x{window.height}"
        after = run.view(restored)
        assert after.buttons == before.buttons, \
            f"after {name} the buttons moved: {after.buttons}, before {before.buttons}"
        changed = after.text_area_image().differing_pixels(before.text_area_image())
        assert changed <= CARET_PIXELS, f"after {name} the text box looks different ({changed} px)"
    assert_no_message_box(program, "after minimising and restoring")


@scenario
def tray_started_later(run):
    desktop = run.desktop
    for name, process in desktop.processes():
        if name == "trayer":
            desktop.forget(process)
    wait_until(lambda: desktop.tray_panel() is None, 10, "the trayer panel to go away")

    # A desktop without any notification area: the window is simply there, with no warning.
    program = run.start(run.folder())
    window = wait_until(lambda: next((w for w in main_windows(program) if w.viewable), None), 30,
                        "the main window to be shown on a desktop without a tray")
    assert_alive(program)
    assert_no_message_box(program, "while there is no tray")
    assert not program.tray_icon_shown(), "no tray, yet an icon"

    # A tray that comes later takes the window at the next minimise.
    desktop._start_tray()
    minimise_by_request(run, window)
    wait_in_tray(program, "the icon to appear at the minimise once trayer runs")
    restore_from_tray(program)
    assert_no_message_box(program, "after the icon was added late")


def caption_readings(run, window):
    image = run.view(window).button_image(0)
    return [read_line(image, scale=scale) for scale in (2, 3)]


def wait_caption(run, program, expected, other):
    def probe():
        window = next((w for w in main_windows(program) if w.viewable), None)
        if window is None:
            return None
        readings = caption_readings(run, window)
        if any(reads_like(expected, r) for r in readings) and not any(reads_like(other, r) for r in readings):
            return readings
        return None

    readings = wait_until(probe, 15, f"the left button to read {expected}", interval=0.3)
    print(f"caption read as {expected}:", readings)


def other_window(desktop, title):
    """An ordinary window of another program, placed over the main window."""
    desktop.spawn(title, ["xmessage", "-title", title, "-geometry", "500x300+350+350", "another program"])
    return wait_until(lambda: next(iter(desktop.windows_named(f"^{title}$")), None), 20, title)


def assert_stacking(run, program, other, on_top):
    """Activates the other window; a main window that stays on top is still stacked above it."""
    desktop = run.desktop
    desktop.activate(other)
    main = next(w for w in main_windows(program) if w.viewable)

    def settled():
        order = stacking_order(desktop)
        if main.window in order and other.window in order:
            return (order.index(main.window) > order.index(other.window)) == on_top
        return False

    wait_until(settled, 10, "the main window to be stacked " + ("above" if on_top else "below")
               + " the active window of another program")


def wait_above(run, program, wanted):
    def probe():
        window = next((w for w in main_windows(program) if w.viewable), None)
        return window is not None and (ABOVE in wm_states(run.desktop, window.window)) == wanted

    wait_until(probe, 10, f"_NET_WM_STATE {'with' if wanted else 'without'} {ABOVE} on the main window")


def round_trip(run, program, window, after):
    """Returns once the program has handled everything sent to it before: a check that something did not
    happen `after` an action may look then. 常に手前(&T) is pressed twice; the window manager's state
    shows each press, and the window ends as it was. A box or dialog still open takes the keys instead."""
    was_above = ABOVE in wm_states(run.desktop, window.window)
    try:
        for wanted in (not was_above, was_above):
            run.desktop.activate(window)
            run.desktop.key("alt+t")
            wait_above(run, program, wanted)
    except (WaitTimeout, ToolError):
        why = "the program has ended" if not program.running() else \
            "the main window did not take and answer 常に手前(&T): a box or a dialog may still be open"
        raise AssertionError(f"after {after}, {why}") from None


@scenario
def always_on_top(run):
    desktop = run.desktop
    folder = run.folder()
    program = run.start(folder)
    window = restore_from_tray(program)
    assert ABOVE not in wm_states(desktop, window.window), "the window starts on top"
    other = other_window(desktop, "other-program")
    assert_stacking(run, program, other, on_top=False)

    desktop.activate(window)
    desktop.key("alt+t")
    wait_above(run, program, True)
    wait_caption(run, program, ON_TOP, NOT_ON_TOP)
    assert_stacking(run, program, other, on_top=True)
    exit_with_alt_e(run, program)
    assert settings_lines(folder)[3] == b"1", f"line 4 should keep the choice: {settings_lines(folder)}"

    # The next run restores the choice from the settings file.
    program = run.start(folder)
    wait_in_tray(program, "the second start to end in the tray")
    window = restore_from_tray(program)
    wait_above(run, program, True)
    wait_caption(run, program, ON_TOP, NOT_ON_TOP)
    assert_stacking(run, program, other, on_top=True)

    # A click with the mouse takes it back into the normal order.
    window = next(w for w in main_windows(program) if w.viewable)
    x, y, width, height = run.view(window).button(0)
    desktop.click(window.x + x + width // 2, window.y + y + height // 2)
    wait_above(run, program, False)
    wait_caption(run, program, NOT_ON_TOP, ON_TOP)
    assert_stacking(run, program, other, on_top=False)
    exit_with_alt_e(run, program)
    assert settings_lines(folder)[3] == b"0", f"line 4 should be back to 0: {settings_lines(folder)}"


def shrink_by_request(run, program, width, height):
    """Asks for a client size the way a window-manager tool does."""
    window = main_windows(program)[0]
    run.desktop.xdotool("windowsize", str(window.window), str(width), str(height))


def shrink_by_drag(run, program, width, height):
    """Drags the frame's bottom-right corner until the client would be width x height."""
    window = next(w for w in main_windows(program) if w.viewable)
    x, y, outer_width, outer_height = frame_rectangle(run.desktop, window)
    # openbox's bottom handle is the last few rows of the frame; its right end is the corner grip.
    grip = (x + outer_width - 10, y + outer_height - 3)
    drag(run.desktop, grip, (grip[0] - (window.width - width), grip[1] - (window.height - height)))


@scenario
def minimum_size(run):
    desktop = run.desktop
    folder = run.folder()
    program = run.start(folder)
    restore_from_tray(program)
    start_client = (900, 600)
    minimum_width, minimum_height = MINIMUM_OUTER

    # (what the person does, how, client size asked for, outer size expected afterwards)
    cases = [
        ("narrower", shrink_by_request, (300, 600), lambda outer: (minimum_width, outer[1])),
        ("lower", shrink_by_request, (900, 200), lambda outer: (outer[0], minimum_height)),
        ("narrower and lower by dragging the corner", shrink_by_drag, (350, 150),
         lambda outer: MINIMUM_OUTER),
        ("narrower and lower", shrink_by_request, (100, 100), lambda outer: MINIMUM_OUTER),
    ]
    for name, shrink, (width, height), expected_for in cases:
        window = set_client_size(run, program, *start_client)
        wait_layout_for(run, window, f"the layout for {start_client} before {name}")
        expected = expected_for(outer_size(desktop, window))
        shrink(run, program, width, height)

        def sprung_back():
            shown = next((w for w in main_windows(program) if w.viewable), None)
            return shown is not None and outer_size(desktop, shown) == expected

        try:
            wait_until(sprung_back, 10, f"the window made {name} to spring back to the outer size {expected}")
        except AssertionError as error:
            shown = next((w for w in main_windows(program) if w.viewable), None)
            raise AssertionError(f"{error}; it is {outer_size(desktop, shown) if shown else 'not shown'}")
        assert_no_message_box(program, f"after the window was made {name}")

    exit_with_alt_e(run, program)
    lines = settings_lines(folder)
    assert lines[1:3] == [b"10305", b"6000"], f"the minimum size should be stored in twips: {lines}"


@scenario
def size_kept_across_restart(run):
    """The outer size the settings file holds is the outer size the window comes back with."""
    desktop = run.desktop
    stored = (900, 600)
    folder = run.folder(settings=b"1\r\n%d\r\n%d\r\n0\r\n" % (stored[0] * TWIPS_PER_PIXEL,
                                                             stored[1] * TWIPS_PER_PIXEL))
    program = run.start(folder)
    window = restore_from_tray(program)
    outer = outer_size(desktop, window)
    assert outer == stored, f"settings of {stored[0]}x{stored[1]} px outer gave a window of" \
                            f" {outer[0]}x{outer[1]} px outer (client {window.width}x{window.height})"

    # A size the person chose is stored at exit and comes back at the next start.
    left, right, top, bottom = frame_extents(desktop, window.window)
    chosen = (800, 500)
    set_client_size(run, program, chosen[0] - left - right, chosen[1] - top - bottom)
    exit_with_alt_e(run, program)
    lines = settings_lines(folder)
    in_twips = [str(pixels * TWIPS_PER_PIXEL).encode() for pixels in chosen]
    assert lines[1:3] == in_twips, f"the chosen size {chosen} should be stored as {in_twips}: {lines}"
    program = run.start(folder)
    window = restore_from_tray(program)
    assert outer_size(desktop, window) == chosen, \
        f"the window came back {outer_size(desktop, window)} outer, not {chosen}"


def close_by_session_end(run, program):
    os.kill(program.pid, signal.SIGTERM)


def close_by_restore_and_button(run, program):
    window = restore_from_tray(program)
    click_at_centre(run.desktop, title_buttons(run.desktop, window)[-1])


@scenario
def close_from_tray(run):
    folder = run.folder()
    for name, close in (("the session-end signal SIGTERM", close_by_session_end),
                        ("a restore and the title bar's close button", close_by_restore_and_button)):
        age_settings(folder)
        program = run.start(folder)
        wait_in_tray(program, f"the start before closing with {name}")
        close(run, program)
        status = program.wait_exit()
        assert status == 0, f"closing with {name} ended the program with status {status}"
        wait_until(lambda: not program.tray_icon_shown(), 10, f"the icon to go after closing with {name}")
        assert settings_written(folder), f"closing with {name} did not write the settings file"
        with open(folder.settings_file, "rb") as settings:
            written = settings.read()
        assert written == RETURNING_USER, f"closing with {name} stored {written!r}"


@scenario
def empty_sizes_still_show_the_memo(run):
    """The settings file a first run writes has empty size lines; the next start must still show the memo
    with the buttons at the bottom, straight back from the tray."""
    program = run.start(run.folder(settings=b"1\r\n\r\n\r\n0\r\n"))
    window = restore_from_tray(program)
    view = run.view(window)
    height = view.image.height
    assert view.row_top > height // 2, f"the buttons sit at row {view.row_top} of {height}: the memo has no height"
    assert height - view.row_bottom < 24, f"the buttons end at row {view.row_bottom} of {height}, not at the bottom"


CENTRED_FRAME = (296, 312) + MINIMUM_OUTER  # 10305 x 6000 twips centred on 1280 x 1024 pixels


def frame_comes_to_rest(run, program, expected, what):
    """Waits until the frame of the shown main window is at `expected` (the window manager may bring it
    there in steps, as openbox's animation of a window leaving the minimised state does) and returns it;
    on a time-out, says where it was instead."""
    seen = []

    def probe():
        shown = next((w for w in main_windows(program) if w.viewable), None)
        if shown is None or frame_extents(run.desktop, shown.window) is None:
            return None
        seen.append(frame_rectangle(run.desktop, shown))
        return seen[-1] == expected

    try:
        wait_until(probe, 10, what)
    except WaitTimeout:
        raise AssertionError(f"{what}: the frame is at {seen[-1] if seen else 'no place'},"
                             f" not at {expected}") from None
    return seen[-1]


@scenario
def stay_on_top_opens_where_any_window_does(run):
    """A window kept on top (settings line 4 = 1) comes up from the tray where one that is not does: with
    its frame centred on the screen, as start-up placed it."""
    desktop = run.desktop
    for line4 in (b"0", b"1"):
        folder = run.folder(path=os.path.join(desktop.workdir, "on-top-" + line4.decode()),
                            settings=b"1\r\n10305\r\n6000\r\n" + line4 + b"\r\n")
        program = run.start(folder)
        restore_from_tray(program)
        if line4 == b"1":
            wait_above(run, program, True)
        frame = frame_comes_to_rest(run, program, CENTRED_FRAME,
                                    f"the frame of the window with line 4 = {line4.decode()} centred")
        print(f"line 4 = {line4.decode()}: the frame at {frame}")
        exit_with_alt_e(run, program)


class StateSpy:
    """The window manager's states of a window as they come (xprop -spy on WM_STATE and _NET_WM_STATE),
    from now until read."""

    def __init__(self, desktop, window, name):
        self.process = desktop.spawn(name, ["xprop", "-spy", "-id", str(window), "WM_STATE", "_NET_WM_STATE"])

    def _text(self):
        with open(self.process.log_path, encoding="utf-8", errors="replace") as log:
            return log.read()

    def started(self):
        """Whether it has read both properties as they are now (it does so first, then follows them)."""
        text = self._text()
        return "WM_STATE" in text and "_NET_WM_STATE" in text

    def seen(self):
        text = self._text()
        return set(re.findall(r"window state: (\w+)", text)) | set(re.findall(r"_NET_WM_STATE_[A-Z_]+", text))


@scenario
def restore_from_tray_goes_straight_to_normal(run):
    """A click on the tray icon puts the window on the screen as a normal window, the first time after a
    start in the tray as later: never minimised on the way back, which the window manager would first
    have to bring it back from (openbox animates that for a tenth of a second before the window is drawn)."""
    desktop = run.desktop
    program = run.start(run.folder())
    for name in ("the first restore", "a later restore"):
        wait_in_tray(program, f"the window in the tray before {name}")
        window = main_windows(program)[0]
        spy = StateSpy(desktop, window.window, "spy-" + name.split()[1])
        wait_until(spy.started, 10, "the spy to read the window's states before the click")
        shown = restore_from_tray(program)
        wait_until(lambda: "Normal" in spy.seen(), 10, f"{name} to reach the normal state")
        # Anything on the way has been reported once the window manager has handled a later request.
        wm_round_trip(desktop, "after-" + name.split()[1])
        seen = spy.seen()
        assert not seen & {"Iconic", HIDDEN_STATE}, f"on {name} the window passed through {sorted(seen)}"
        print(f"{name}: states seen {sorted(seen)}")
        desktop.forget(spy.process)
        minimise_by_request(run, shown)
    restore_from_tray(program)
    exit_with_alt_e(run, program)
