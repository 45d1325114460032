#!/usr/bin/env python3
"""Runs one end-to-end scenario on a desktop of its own.

    run_e2e.py SCENARIO [PROGRAM]      PROGRAM defaults to $FENNELPAD_BIN
    run_e2e.py --list

Exit status 0 when the scenario passed. When it fails, a screenshot of the whole screen is kept in
tests/e2e/artifacts/ (or $FENNELPAD_E2E_ARTIFACTS) and its path printed, with the tail of every log.
"""

import os
import signal
import sys
import time
import traceback

sys.dont_write_bytecode = True  # nothing of a test run lands in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import Desktop  # noqa: E402
from scenarios import SCENARIOS, Run  # noqa: E402

# Every scenarios_*.py beside this file adds its scenarios to SCENARIOS when imported.
import glob as _glob  # noqa: E402
import importlib as _importlib  # noqa: E402
for _module in sorted(_glob.glob(os.path.join(os.path.dirname(os.path.abspath(__file__)), "scenarios_*.py"))):
    _importlib.import_module(os.path.splitext(os.path.basename(_module))[0])

ARTIFACTS = os.environ.get("FENNELPAD_E2E_ARTIFACTS",
                           os.path.join(os.path.dirname(os.path.abspath(__file__)), "artifacts"))


class Stopped(BaseException):
    pass


def _stop(signum, frame):
    # ctest's timeout and Ctrl+C end the scenario through the normal clean-up path.
    raise Stopped(f"stopped by signal {signum}")


def keep_screenshot(desktop, name):
    os.makedirs(ARTIFACTS, exist_ok=True)
    path = os.path.join(ARTIFACTS, f"{name}-{time.strftime('%Y%m%d-%H%M%S')}-{os.getpid()}.png")
    try:
        desktop.screenshot().save_png(path)
    except Exception as error:  # the display may be what failed
        print(f"no screenshot could be taken: {error}", file=sys.stderr)
        return None
    return path


def print_logs(desktop):
    for name, process in desktop.processes():
        try:
            with open(process.log_path, "rb") as log:
                lines = log.read().decode("utf-8", "replace").splitlines()[-15:]
        except OSError:
            continue
        state = "running" if process.poll() is None else f"exited with {process.returncode}"
        print(f"--- {name} (pid {process.pid}, {state}) ---", file=sys.stderr)
        for line in lines:
            print("    " + line, file=sys.stderr)


def run_scenario(name, binary):
    function = SCENARIOS[name]
    desktop = Desktop()
    try:
        try:
            desktop.start()
        except BaseException:
            traceback.print_exc()
            print("the desktop did not start", file=sys.stderr)
            print_logs(desktop)
            return 1
        try:
            function(Run(desktop, binary))
        except BaseException:
            traceback.print_exc()
            path = keep_screenshot(desktop, name)
            if path:
                print(f"screenshot of the failure: {path}", file=sys.stderr)
            print_logs(desktop)
            return 1
    finally:
        desktop.close()
    print(f"{name}: passed")
    return 0


def main(argv):
    if len(argv) >= 2 and argv[1] == "--list":
        print("\n".join(SCENARIOS))
        return 0
    if len(argv) not in (2, 3) or argv[1] not in SCENARIOS:
        print(__doc__.strip(), file=sys.stderr)
        print("scenarios: " + " ".join(SCENARIOS), file=sys.stderr)
        return 2
    binary = argv[2] if len(argv) == 3 else os.environ.get("FENNELPAD_BIN", "")
    if argv[1] != "harness_selftest" and not os.access(binary, os.X_OK):
        print(f"no program to test: {binary!r} (pass its path or set FENNELPAD_BIN)", file=sys.stderr)
        return 2
    signal.signal(signal.SIGTERM, _stop)
    signal.signal(signal.SIGINT, _stop)
    signal.signal(signal.SIGHUP, _stop)
    return run_scenario(argv[1], os.path.abspath(binary) if binary else "")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
