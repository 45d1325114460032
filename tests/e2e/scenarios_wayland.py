"""Scenarios of the window under a native Wayland compositor (weston, nested on the scenario's Xvfb, where
xdotool reaches it): what the title bar that the toolkit draws does to the window and its tray icon."""

from poll import wait_until
from scenarios import scenario
from scenarios_desktop import PrivateBus, Weston, click_into_memo, stop_tray
from scenarios_reliability import Started

DARK = 100  # the title bar's button glyphs are darker than this, the bar itself light
TITLE_BAR = 30  # rows of the window's box that hold the title bar


def title_buttons(weston, box):
    """The glyphs of the title bar's buttons at its right end, left to right, as (x, y, width, height) on the
    screen: minimise, maximise and close, as the toolkit draws them."""
    x0, y0, width, _ = box
    band = weston.screenshot().crop(x0 + width - 150, y0, 150, TITLE_BAR)
    columns = [x for x in range(band.width) if min(band.column_luminances(x)) < DARK]
    groups = []
    for x in columns:
        if groups and x - groups[-1][-1] <= 3:
            groups[-1].append(x)
        else:
            groups.append([x])
    buttons = []
    for group in (g for g in groups if len(g) >= 5):  # a glyph, not a pixel of the window's rounded corner
        rows = [y for y in range(band.height)
                if min(band.crop(group[0], y, len(group), 1).luminances()) < DARK]
        buttons.append((x0 + width - 150 + group[0], y0 + rows[0], len(group), rows[-1] - rows[0] + 1))
    return buttons


@scenario
def wayland_title_bar_minimise_goes_to_the_tray(run):
    """Under weston with a StatusNotifierItem tray: the title bar's minimise hides the window behind a tray
    icon, as a minimise does on X11, instead of leaving it minimised where nothing can bring it back; the
    icon's activation brings it back."""
    desktop = run.desktop
    stop_tray(desktop)
    weston = Weston(desktop, nested=True)
    bus = PrivateBus(desktop, watcher=True)
    program = Started(desktop, run.folder(), env=weston.client_env(bus.address))

    def registered(count):
        def probe():
            program._check_running()
            items = bus.registered_items()
            return items if len(items) >= count else None
        return probe

    items = wait_until(registered(1), 30, "the program's item to register with the watcher")
    assert bus.call(*items[0], "org.kde.StatusNotifierItem.Activate", "0", "0") is not None, \
        "the item does not answer Activate"
    box, _view = weston.main_window()
    wait_until(lambda: len(bus.unregistered_items()) == 1, 10, "the item to go once the window is shown")

    buttons = title_buttons(weston, box)
    assert len(buttons) == 3, f"expected minimise, maximise and close in the title bar: {buttons}"
    minimise, maximise = buttons[0], buttons[1]
    weston.click(minimise[0] + minimise[2] // 2, maximise[1] + maximise[3] // 2)

    items = wait_until(registered(2), 10, "the minimise to put an item in the tray again")
    wait_until(weston.nothing_shown, 10, "the window to leave the screen")
    print(f"the minimise registered {items[-1]} with the watcher")

    assert bus.call(*items[-1], "org.kde.StatusNotifierItem.Activate", "0", "0") is not None, \
        "the new item does not answer Activate"
    box, view = weston.main_window()
    wait_until(lambda: len(bus.unregistered_items()) == 2, 10, "the item to go again")
    click_into_memo(weston, box, view)
    desktop.key("alt+e")
    status = program.wait_exit()
    assert status == 0, f"Alt+E ended the program with status {status}"
