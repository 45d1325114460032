"""Scenarios of a tray host that is not there when the program starts, or that goes away: a panel that
starts after the program at login, one that crashes or restarts, and the second start's box over a window
that stays on top.

What the program has handled is checked after a round trip through it (scenarios_window.round_trip), not
after a fixed time.
"""

import os
import signal
import time

from poll import wait_until
from scenarios import ALREADY_RUNNING, scenario
from scenarios_desktop import shown_normal, stop_tray
from scenarios_documents import ASK_QUICK_SAVE, answer, next_message_box
from scenarios_reliability import Started, viewable_main_window
from scenarios_window import (ABOVE, exit_with_alt_e, main_windows, minimise_by_request, restore_from_tray,
                              round_trip, stacking_order, tray_icons, wait_above, wait_in_tray, wm_states)

# A returning user's settings with 常に手前 on.
ON_TOP_USER = b"1\r\n10305\r\n6000\r\n1\r\n"


def shown_at_once(run, program, what):
    def probe():
        program._check_running()
        assert program.no_message_box(), f"a message box came up {what}"
        return shown_normal(run, program)

    return wait_until(probe, 30, f"the main window on screen, normal, {what}", interval=0.2)


def crash_tray(desktop):
    """trayer ends as a panel that crashes: killed, its window and selection gone with it."""
    for name, process in desktop.processes():
        if name == "trayer":
            os.killpg(process.pid, signal.SIGKILL)
            desktop.forget(process)
    wait_until(lambda: desktop.tray_panel() is None, 10, "the trayer panel to go away")


@scenario
def tray_host_after_start_up_takes_the_window(run):
    """The panel starts after the program, as at a login where the autostarted program comes first: the
    window is shown meanwhile, and once the tray is there the program goes into it by itself, as at a
    start-up with a tray."""
    desktop = run.desktop
    stop_tray(desktop)
    program = run.start(run.folder())
    shown_at_once(run, program, "while there is no tray")
    assert not tray_icons(program), "no tray, yet an icon"

    desktop._start_tray()
    came = time.monotonic()
    wait_in_tray(program, "the tray that came to take the window without a click")
    print(f"the window went into the tray {time.monotonic() - came:.2f} s after the trayer panel appeared")
    assert len(tray_icons(program)) == 1, f"expected one tray icon: {tray_icons(program)}"
    window = restore_from_tray(program)
    run.view(window).button(6)  # drawn again, with its seven buttons
    exit_with_alt_e(run, program)


@scenario
def tray_host_after_the_window_was_used_waits_for_the_minimise(run):
    """The panel starts after the user began typing into the window: the window stays where the user works,
    and the next minimise puts it into the tray."""
    desktop = run.desktop
    stop_tray(desktop)
    program = run.start(run.folder())
    window = shown_at_once(run, program, "while there is no tray")
    view = run.view(window)
    run.click_text_box(window, view)
    desktop.type_text("typed before the tray came")

    desktop._start_tray()
    round_trip(run, program, window, "the tray came")
    assert viewable_main_window(program) is not None, "the window the user was typing in went away"
    assert not tray_icons(program), f"an icon was added without a minimise: {tray_icons(program)}"

    minimise_by_request(run, next(w for w in main_windows(program) if w.viewable))
    wait_in_tray(program, "the minimise to use the tray that came")
    window = restore_from_tray(program)
    # The memo typed is still there: the close asks about it, and No ends without a save.
    desktop.activate(window)
    desktop.key("alt+e")
    answer(program, next_message_box(program), ASK_QUICK_SAVE, "alt+n")
    status = program.wait_exit()
    assert status == 0, f"the program exited with status {status}"


@scenario
def tray_host_gone_gives_the_window_back(run):
    """The program sits in the tray and the panel crashes: the window comes back on screen by itself, and
    once a panel runs again the next minimise puts the window into its tray."""
    desktop = run.desktop
    program = run.start(run.folder())
    wait_in_tray(program, "start-up to end in the tray")

    crash_tray(desktop)
    gone = time.monotonic()
    window = shown_at_once(run, program, "after the tray went away")
    print(f"the window was back {time.monotonic() - gone:.2f} s after the trayer panel went away")
    hidden = wm_states(desktop, window.window) & {"_NET_WM_STATE_HIDDEN"}
    assert not hidden, f"the window given back is still marked {hidden}"
    run.view(window).button(6)

    desktop._start_tray()
    round_trip(run, program, window, "the tray came back")
    assert viewable_main_window(program) is not None, "the window went away when the tray came back"
    minimise_by_request(run, next(w for w in main_windows(program) if w.viewable))
    wait_in_tray(program, "the minimise to use the tray that came back")
    restore_from_tray(program)
    exit_with_alt_e(run, program)


@scenario
def second_start_box_above_a_window_on_top(run):
    """The running window stays on top (常に手前); a second start's box 「fennelpadはすでに起動しています。」
    is stacked above it and can be read and answered."""
    desktop = run.desktop
    folder = run.folder(settings=ON_TOP_USER)
    first = Started(desktop, folder, name="fennelpad-first")
    window = restore_from_tray(first)
    wait_above(run, first, True)
    desktop.activate(window)

    second = Started(desktop, folder, name="fennelpad-second")
    box = second.message_box()

    def above_the_window():
        order = stacking_order(desktop)
        if box.window not in order or window.window not in order:
            return False
        return ABOVE in wm_states(desktop, box.window) and order.index(box.window) > order.index(window.window)

    wait_until(above_the_window, 10, "the box to be stacked above the window that stays on top")
    second.assert_message(box, ALREADY_RUNNING)
    second.dismiss(box)
    status = second.wait_exit()
    assert status == 0, f"the second start exited with status {status}"
    assert first.running(), "the first copy ended when the second one started"
    exit_with_alt_e(run, first)
