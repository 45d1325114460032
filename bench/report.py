#!/usr/bin/env python3
"""Turns the benchmark's JSON and the desktop measurements into one table: each figure beside its floor from
the same run, as a ratio, with its target. Prints the table and writes docs/performance.md."""

import argparse
import datetime
import json
import os
import platform
import subprocess


def medians(path):
    with open(path) as f:
        data = json.load(f)
    found = {}
    for bench in data["benchmarks"]:
        if bench.get("aggregate_name") != "median":
            continue
        name = bench["run_name"].split("/iterations:")[0].split("/repeats:")[0]
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[bench["time_unit"]]
        found[name] = bench["real_time"] * scale
    return found, data.get("context", {})


def ms(seconds):
    return f"{seconds * 1e3:.1f} ms"


def us(seconds):
    return f"{seconds * 1e6:.2f} µs"


def mib(kib):
    return f"{kib / 1024:.1f} MiB"


def machine():
    def read(path):
        try:
            with open(path) as f:
                return f.read()
        except OSError:
            return ""

    cpu = next((line.split(":", 1)[1].strip() for line in read("/proc/cpuinfo").splitlines()
                if line.startswith("model name")), platform.processor())
    memory = next((int(line.split()[1]) for line in read("/proc/meminfo").splitlines()
                   if line.startswith("MemTotal")), 0)
    system = next((line.split("=", 1)[1].strip('"') for line in read("/etc/os-release").splitlines()
                   if line.startswith("PRETTY_NAME=")), platform.platform())
    qt = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "libqt6widgets6"], capture_output=True,
                        text=True).stdout or "?"
    return {"nproc": os.cpu_count(), "cpu": cpu, "memory": f"{memory / 1024 / 1024:.1f} GiB",
            "system": system, "qt": qt, "kernel": platform.release()}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", required=True)
    parser.add_argument("--desktop", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--load-before", default="")
    parser.add_argument("--load-after", default="")
    parser.add_argument("--notes", help="a hand-written part appended to the document")
    args = parser.parse_args()

    b, context = medians(args.bench)
    with open(args.desktop) as f:
        d = json.load(f)

    rows = []

    def row(work, program, floor, ratio, target, met):
        rows.append((work, program, floor, f"{ratio:.2f}" if isinstance(ratio, float) else ratio, target,
                     "yes" if met else "**no**"))

    def timed(work, key, limit):
        program, floor = b[key + "/fennelpad"], b[key + "/floor"]
        ratio = program / floor
        row(work, ms(program), ms(floor), ratio, f"≤ {limit} × floor", ratio <= limit)

    timed("open a 100 MB code page 932 file into the memo (Qt offscreen)", "open_100MB", 1.5)
    timed("quick save of a 100 MB memo", "quick_save_100MB", 1.3)
    small, large = b["keystroke/fennelpad/1"], b["keystroke/fennelpad/100"]
    row("one keystroke, program's own work, 1 MB memo", us(small), "—", "—", "≤ 0.1 ms", small <= 1e-4)
    same = large / small
    row("one keystroke, program's own work, 100 MB memo", us(large), "—", f"{same:.2f} (to 1 MB)",
        "≤ 0.1 ms, same as at 1 MB (within 2×)", large <= 1e-4 and same <= 2.0)
    timed("cut on a 10 MB memo", "cut_10MB", 1.5)
    timed("paste on a 10 MB memo", "paste_10MB", 1.5)
    timed("delete on a 10 MB memo", "delete_10MB", 1.5)
    timed("quick-save name search, 10000 names taken", "name_search_10000", 2.0)

    start, floor_start = d["startup_s"], d["floor_startup_s"]
    row("start-up to the tray icon (Xvfb, openbox, trayer)", ms(start), ms(floor_start), start / floor_start,
        "≤ 1.2 × floor", start / floor_start <= 1.2)
    rss, floor_rss = d["startup_rss_kib"], d["floor_text_empty_rss_kib"]
    row("resident memory after start-up", mib(rss), mib(floor_rss), rss / floor_rss, "≤ 1.1 × floor",
        rss / floor_rss <= 1.1)
    copy_kib = d["memo_units"] * 2 / 1024
    full, floor_full = d["open_rss_kib"], d["floor_text_full_rss_kib"]
    ratio = (full - copy_kib) / floor_full
    row("resident memory, 100 MB memo opened and quick-saved", mib(full), mib(floor_full),
        f"{ratio:.2f} (less the {mib(copy_kib)} copy)", "≤ 1.1 × floor + one copy of the text", ratio <= 1.1)

    header = ("| work | fennelpad | floor | ratio | target | met? |\n"
              "|---|---|---|---|---|---|\n")
    table = header + "".join("| " + " | ".join(r) + " |\n" for r in rows)

    info = []
    for size in (1, 100):
        info.append((f"one keystroke with the widget's own work, {size} MB memo",
                     us(b[f"keystroke/info-total/{size}"]),
                     f"a bare QPlainTextEdit: {us(b[f'keystroke/info-widget/{size}'])}"))
    info.append(("open of the 100 MB file through the dialog, Enter to text on screen (Xvfb)",
                 f"{d['open_s']:.2f} s", ""))
    info.append(("one full read of the 100 MB memo's text (Text)", ms(b["memo/info-text-read"]), ""))
    if "memo/info-text-read-one-pass" in b:
        info.append(("the same read in one pass sized from the block count (see the quick save below)",
                     ms(b["memo/info-text-read-one-pass"]), ""))
    if "quick_save_100MB/info-one-read" in b:
        program = b["quick_save_100MB/info-one-read"]
        info.append(("quick save with the text read once and no copy for the CR LF (fixes 1 and 2 below)",
                     ms(program), f"{program / b['quick_save_100MB/floor']:.2f} × floor"))
    info.append(("code page 932 decode of 100 MB: the program's tables / glibc iconv",
                 ms(b["codec/info-decode-tables"]), ms(b["codec/info-decode-iconv"])))
    info.append(("code page 932 encode of the memo: the program's tables / glibc iconv",
                 ms(b["codec/info-encode-tables"]), ms(b["codec/info-encode-iconv"])))
    info_table = ("| measured for information | fennelpad | beside it |\n|---|---|---|\n" +
                  "".join("| " + " | ".join(r) + " |\n" for r in info))

    peers = []
    for name, title in (("featherpad", "FeatherPad"), ("mousepad", "Mousepad")):
        if d.get(name + "_rss_kib") is None:
            continue
        peer_rss, peer_open = d[name + "_rss_kib"], d[name + "_open_s"]
        peers.append((title, mib(peer_rss), f"{rss / peer_rss:.2f}", f"{peer_open:.2f} s",
                      f"{d['open_s'] / peer_open:.2f}"))
    peer_table = ""
    if peers:
        peer_table = ("| peer | its memory after start-up | fennelpad ÷ peer | its open of the 100 MB file | "
                      "fennelpad ÷ peer |\n|---|---|---|---|---|\n" +
                      "".join("| " + " | ".join(r) + " |\n" for r in peers))

    m = machine()
    now = datetime.datetime.now().astimezone().strftime("%Y-%m-%d %H:%M %Z")
    text = f"""# Performance

Measured by `scripts/bench.sh` on {now}: {m['nproc']} processors ({m['cpu']}), {m['memory']} of memory,
{m['system']}, Linux {m['kernel']}, Qt {m['qt']}. Load average before the run {args.load_before or '?'}, after
it {args.load_after or '?'}. The memo file has {d['memo_bytes']} bytes of code page 932 text
({d['memo_units']} UTF-16 units, mixed Japanese and ASCII lines with CR LF).

Every figure is a median over repeated runs, and each is set beside its floor measured in the same run: the same
work done directly on Qt and the system, without the program around it. The floors convert with the same code
page tables as the program, the fastest converter on the machine (glibc iconv is slower, see below), so a ratio
shows only what the program adds.

{table}
{info_table}
{peer_table}
## How each figure is taken

- The first eight rows come from `fennelpad_bench` (Google Benchmark), which runs the real core (`App`) on the
  real Qt adapter with `QT_QPA_PLATFORM=offscreen`. Only the modal parts are answered without a window: the
  open dialog gives the file, message boxes give OK or Yes, and the tray counts as present (offscreen has
  none). The main window is shown as after a press on the tray icon.
- Open: `Command4_Click` on an empty memo until the events after it are done. Floor: `read` of the file,
  decode, `QPlainTextEdit::setPlainText` on a shown edit of the same size and font, the same events.
- Quick save: `Command2_Click` on the 100 MB memo. Floor: encode, `open`/`write`/`close` of the same bytes
  and the CR LF. `sync` runs before each, untimed.
- Keystroke: the handlers a key press runs, `KeyDown` (the Ctrl check) and the `Change` handler with its
  `textLength`, called on the real adapter; there is no floor, the target is a constant. The rows
  "for information" send real key presses (a letter, then Backspace) through Qt to the memo and to a bare
  `QPlainTextEdit`: nearly all of a key's cost at 100 MB is the toolkit's own.
- Cut, paste, delete: the menu commands on a 10 MB memo with 1000 characters selected in the middle (paste
  puts 1000 characters in their place). Floor: `setPlainText` of the resulting text on an edit that holds
  the 10 MB text before.
- Name search: a quick save of a one-character memo with a clock fixed at one second and the first choice
  plus the counters 0001 to 9999 taken, so the search ends at 10000. Floor: `stat` of the same 10001 names.
- Start-up and memory: `bench/desktop_bench.py` starts Xvfb, openbox and trayer on a free display, copies
  each program into a folder of its own with the settings file `1␍␊␍␊␍␊0␍␊`, starts it and polls
  `xwininfo -tree` of the trayer panel until a window with the program's name sits in it (Qt's tray icon
  window, embedded by trayer). The floor is `bench/floor_tray`, a Qt program that only shows a tray icon.
  Resident memory is `VmRSS` from `/proc/PID/status` once the process has used no processor time for a
  second; its floor is `bench/floor_text`, a tray icon and a `QPlainTextEdit` window.
- With the 100 MB memo: a click on the tray icon, a resize of the window (back from the tray the memo has
  no height until the window is laid out again), Alt+O, the path typed into Qt's file dialog, Enter, a wait
  until text pixels show in the memo (`xwd`), Alt+K, Enter on the message box, then `VmRSS`. The floor
  program loads the same file into its edit, shows it and writes it back.
- Peers: FeatherPad and Mousepad (Debian packages), memory once their window shows and they are idle.
  FeatherPad opens the file through its open dialog, timed from Enter until the file name shows in its
  title. Mousepad's dialog stops at an encoding question for a file that is not UTF-8, so it gets the file
  at launch (`--encoding=SHIFT_JIS`) and its plain launch time is taken off.
"""
    if args.notes and os.path.exists(args.notes):
        with open(args.notes) as f:
            text += "\n" + f.read()
    with open(args.out, "w") as f:
        f.write(text)
    print(table)
    print(info_table)
    print(peer_table)


if __name__ == "__main__":
    main()
