"""The single-instance lock as a person meets it: one instance for each user of the machine, whatever the
environment of a start says; a copy killed without warning refuses no later start; and nothing lying
where earlier builds kept their lock refuses one.

The lock lives in /run/user/UID/fennelpad and /tmp/fennelpad-UID, which every scenario's program would
share. The programs here run in a mount namespace of their own (unshare) that shows folders of the
scenario's own in those places, so that they meet one another and no other scenario's program.
"""

import os
import signal

from poll import wait_until
from program import START_TIMEOUT
from scenarios import ALREADY_RUNNING, scenario
from scenarios_reliability import Started


class Machine:
    """What the programs started with `prefix` see as /run/user (with root's runtime folder in it, as a
    login manager makes it) and as root's folder in /tmp."""

    def __init__(self, desktop):
        base = os.path.join(desktop.workdir, "lock-machine")
        self.run_user = os.path.join(base, "run-user")
        os.makedirs(self.run_user, 0o755)
        self.runtime = os.path.join(self.run_user, "0")
        os.mkdir(self.runtime, 0o700)
        self.temporary = os.path.join(base, "fennelpad-0")
        os.mkdir(self.temporary, 0o700)
        seen_temporary = "/tmp/fennelpad-0"
        # A folder is bound over a folder; this one is what the program itself makes when it is missing.
        os.makedirs(seen_temporary, 0o700, exist_ok=True)
        self.prefix = ["unshare", "--mount", "--propagation", "private", "--", "sh", "-c",
                       'mount --bind "$1" /run/user && mount --bind "$2" "$3" && shift 3 && exec "$@"',
                       "sh", self.run_user, self.temporary, seen_temporary]


def put(path, content, mode=0o600):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(content)
    os.chmod(path, mode)


def comes_up(program):
    """The start is not refused: its main window comes up, and no message box does meanwhile."""

    def probe():
        if not program.no_message_box():
            box = program.message_box()
            raise AssertionError(f"the start was refused; its box read {program.message_readings(box)}"
                                 f" ({ALREADY_RUNNING!r} is the refusal)")
        program._check_running()
        return not program.no_main_window() or program.tray_icon_shown()

    wait_until(probe, START_TIMEOUT, "the start to come up on screen or in the tray", interval=0.2)
    window = program.main_window()
    assert program.no_message_box(), "the start showed a message box"
    return window


@scenario
def one_instance_whatever_the_environment(run):
    desktop = run.desktop
    machine = Machine(desktop)
    folder = run.folder()
    # A login session's start names its runtime folder; one from su, cron or a terminal of another session
    # names none, nor a temporary folder, and has a home of its own.
    session = dict(desktop.env)
    elsewhere = {key: value for key, value in desktop.env.items() if key not in ("XDG_RUNTIME_DIR", "TMPDIR")}
    elsewhere["HOME"] = os.path.join(desktop.workdir, "home-elsewhere")
    os.mkdir(elsewhere["HOME"], 0o700)
    # Where earlier builds kept their lock: a lock of another host, an empty file, a folder, garbage.
    put(os.path.join(session["XDG_RUNTIME_DIR"], "fennelpad.lock"), b"4242\nfennelpad\nelsewhere\n")
    put(os.path.join(machine.runtime, "fennelpad.lock"), b"")
    os.mkdir(os.path.join(machine.temporary, "fennelpad.lock"))
    put(os.path.join(elsewhere["HOME"], ".cache", "fennelpad", "fennelpad.lock"), b"\x00\xff\x83", mode=0)

    first = Started(desktop, folder, prefix=machine.prefix, env=session, name="fennelpad-first")
    first_window = comes_up(first)

    second = Started(desktop, folder, prefix=machine.prefix, env=elsewhere, name="fennelpad-second")
    box = second.message_box()
    second.assert_message(box, ALREADY_RUNNING)
    assert second.no_main_window(), "the second copy showed a main window"
    second.dismiss(box)
    status = second.wait_exit()
    assert status == 0, f"the second copy exited with status {status}"
    assert first.running(), "the first copy ended when the second one started"
    info = desktop.window_info(first_window.window)
    assert info is not None and info.viewable, "the first copy's window is gone"

    # Killed without warning, the first leaves nothing behind that refuses the next start.
    os.kill(first.pid, signal.SIGKILL)
    first.wait_exit()
    third = Started(desktop, folder, prefix=machine.prefix, env=elsewhere, name="fennelpad-third")
    window = comes_up(third)
    desktop.activate(window)
    desktop.key("alt+e")
    status = third.wait_exit()
    assert status == 0, f"the third copy ended with status {status}"
