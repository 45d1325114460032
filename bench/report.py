#!/usr/bin/env python3
"""Turns the benchmark's JSON and the desktop measurements into one table: each figure beside its floor from
the same run, as a ratio, with its target. Prints the table and writes docs/performance.md."""

import argparse
import datetime
import json
import os
import platform
import re
import subprocess


COUNTERS = ("cpu_ms", "refused_adds", "screen_lines", "rss_before_kib", "rss_growth_kib", "heap_growth_kib")


def benchmark_name(bench):
    return bench["run_name"].split("/iterations:")[0].split("/repeats:")[0]


def merged(path, rerun_path):
    """The benchmark results of a full run; with a re-run of some benchmarks, theirs replace the full run's."""
    with open(path) as f:
        data = json.load(f)
    if rerun_path:
        with open(rerun_path) as f:
            rerun = json.load(f)
        again = {benchmark_name(bench) for bench in rerun["benchmarks"]}
        data["benchmarks"] = [bench for bench in data["benchmarks"] if benchmark_name(bench) not in again]
        data["benchmarks"] += rerun["benchmarks"]
        data["rerun"] = {"names": sorted(again), "date": rerun.get("context", {}).get("date")}
    return data


def medians(data):
    """Seconds of each benchmark (the median of its repetitions, or its one run) and its counters."""
    found, counters, single = {}, {}, {}
    for bench in data["benchmarks"]:
        aggregate = bench.get("aggregate_name")
        if aggregate not in (None, "median"):
            continue
        name = benchmark_name(bench)
        if aggregate is None and name in found:
            continue
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[bench["time_unit"]]
        target = found if aggregate == "median" else single
        target[name] = bench["real_time"] * scale
        counters.setdefault(name, {}).update({key: bench[key] for key in COUNTERS if key in bench})
    for name, seconds in single.items():
        found.setdefault(name, seconds)
    return found, counters, data.get("context", {})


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

PEER_TITLES = {"featherpad": "FeatherPad", "mousepad": "Mousepad", "gedit": "gedit"}


def peer_tables(d):
    """The program beside the bare Qt floor and the peers: memory and idle time with the window shown, the open
    of the 100 MB file, and the many opens' readings."""
    peers = [peer["name"] for peer in d.get("peers") or []]
    shown = lambda name, key: d.get(f"shown_{name}_{key}")
    tables = []
    if shown("fennelpad", "pss_kib") is not None:
        mine = {key: shown("fennelpad", key) for key in ("pss_kib", "rest_ms", "rest_wakeups_per_s")}
        rows = []
        for name, title in [("fennelpad", "fennelpad"), ("floor_text", "bare Qt 6 (a QPlainTextEdit, its tray icon)")] + \
                [(name, PEER_TITLES.get(name, name)) for name in peers]:
            if shown(name, "pss_kib") is None:
                continue
            dirty = shown(name, "dirty_kib")
            cells = [title, mib(shown(name, "rss_kib")), mib(shown(name, "pss_kib")), mib(shown(name, "uss_kib")),
                     mib(dirty) if dirty is not None else "—",
                     f"{mine['pss_kib'] / shown(name, 'pss_kib'):.2f}",
                     f"{shown(name, 'blink_ms'):.1f} ms, {shown(name, 'blink_wakeups_per_s'):.1f}/s",
                     f"{shown(name, 'rest_ms'):.1f} ms, {shown(name, 'rest_wakeups_per_s'):.1f}/s"]
            if name == "fennelpad":
                cells += ["—", "—"]
            elif name == "floor_text":
                met = mine["pss_kib"] <= 1.05 * shown(name, "pss_kib")
                cells += ["PSS ≤ 1.05 × floor", "yes" if met else "**no**"]
            else:
                met = (mine["pss_kib"] <= shown(name, "pss_kib") and mine["rest_ms"] <= shown(name, "rest_ms") + 0.5
                       and mine["rest_wakeups_per_s"] <= shown(name, "rest_wakeups_per_s") + 0.1)
                cells += ["PSS, time and wake-ups at rest ≤ the peer's", "yes" if met else "**no**"]
            rows.append(cells)
        tables.append("| window shown and idle (Xvfb, openbox, trayer) | RSS | PSS | USS | of it written (private "
                      "dirty) | fennelpad's PSS ÷ its | the 10 s after a click into the text: processor time, wake-ups | "
                      "the 10 s from 11 s after it | target | met? |\n|---|---|---|---|---|---|---|---|---|---|\n" +
                      "".join("| " + " | ".join(r) + " |\n" for r in rows))
    if d.get("floor_open_s") is not None:
        mine = d["open_s"]
        rows = [["fennelpad", "its open dialog (Alt+O), Enter", f"{mine:.2f} s", "—", "—", "—"],
                ["bare Qt 6 (`floor_open`)", "Qt's open dialog, Enter", f"{d['floor_open_s']:.2f} s",
                 f"{mine / d['floor_open_s']:.2f}", "≤ 1.5 × floor", "yes" if mine <= 1.5 * d["floor_open_s"] else
                 "**no**"]]
        for peer in d.get("peers") or []:
            name = peer["name"]
            seconds = d.get(name + "_open_s")
            if seconds is None:
                continue
            if peer["at_launch"]:
                how = f"named at launch ({' '.join(peer['open_args'])}), less a plain launch"
            else:
                how = "its open dialog (Ctrl+O), Enter; read as CP1252" if name == "featherpad" else \
                    "its open dialog, Enter"
            figure = f"{seconds:.2f} s"
            showed = d.get("readings", {}).get(name + "_open_showed") or []
            if showed and not all(showed):
                figure += f" (text not drawn in {len(showed) - sum(bool(x) for x in showed)} of {len(showed)} runs: " \
                          "to the peer idle)"
            rows.append([PEER_TITLES.get(name, name), how, figure, f"{mine / seconds:.2f}", "≤ the peer's",
                         "yes" if mine <= seconds else "**no**"])
        tables.append("| open of the 100 MB file, to its text shown and the process idle (Xvfb) | how | time | "
                      "fennelpad ÷ it | target | met? |\n|---|---|---|---|---|---|\n" +
                      "".join("| " + " | ".join(r) + " |\n" for r in rows))
    many = d.get("many_opens") or {}
    if many.get("fennelpad"):
        rows = []
        for name, title in (("fennelpad", "fennelpad (its question answered Yes, then the dialog)"),
                            ("floor_open", "bare Qt 6 (`floor_open`, Qt's open dialog)")):
            result = many.get(name)
            if not result:
                continue
            rows.append([title, mib(result["before_kib"]) + f", {result['before_fds']}",
                         " → ".join(f"{kib / 1024:.2f}" for kib in result["rss_kib"]) + " MiB",
                         " → ".join(str(n) for n in result["fds"]),
                         ", ".join(f"{count:+d} {target}" for target, count in sorted(result["fds_gained"].items()))
                         or "none"])
        opens = many["fennelpad"]["opens"]
        tables.append(f"| opens of a small file through the open dialog: after 10 to warm up, then "
                      f"{', '.join(f'{n:,}' for n in opens)} more | before the first open: RSS, descriptors | RSS | "
                      "descriptors | descriptors gained |\n|---|---|---|---|---|\n" +
                      "".join("| " + " | ".join(r) + " |\n" for r in rows))
    return "\n".join(tables)


def carried_over(path):
    """The Windows section of the record as it stands: it is filled from the Windows build's benchmarks, which
    this script does not run, so it is kept as it is found, or left as a place to fill."""
    try:
        with open(path) as f:
            lines = f.read().split("\n")
    except OSError:
        lines = []
    for index, line in enumerate(lines):
        heading = re.match(r"(#+) ", line)
        if heading and "Windows" in line:
            level = len(heading.group(1))
            end = next((later for later in range(index + 1, len(lines))
                        if re.match(r"#{1,%d} " % level, lines[later])), len(lines))
            return "\n".join(lines[index:end]).rstrip() + "\n"
    return ("### Windows\n\nThe Windows build's figures (under Wine) go here; `scripts/bench.sh` does not measure "
            "them and keeps this section as it finds it.\n")



def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", required=True)
    parser.add_argument("--desktop", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--load-before", default="")
    parser.add_argument("--load-after", default="")
    parser.add_argument("--notes", help="a hand-written part appended to the document")
    parser.add_argument("--rerun", help="results of some benchmarks run again, which replace theirs in --bench")
    parser.add_argument("--rerun-load-before", default="")
    parser.add_argument("--rerun-load-after", default="")
    args = parser.parse_args()

    data = merged(args.bench, args.rerun)
    b, counters, context = medians(data)
    with open(args.desktop) as f:
        d = json.load(f)

    rows = []

    def row(work, program, floor, ratio, target, met):
        rows.append((work, program, floor, f"{ratio:.2f}" if isinstance(ratio, float) else ratio, target,
                     "yes" if met else "**no**"))

    def timed(work, key, limit, floor_name="floor"):
        program, floor = b[key + "/fennelpad"], b[key + "/" + floor_name]
        ratio = program / floor
        row(work, ms(program), ms(floor), ratio, f"≤ {limit} × floor", ratio <= limit)

    timed("open a 100 MB code page 932 file into the memo (Qt offscreen)", "open_100MB", 1.5)
    timed("quick save of a 100 MB memo", "quick_save_100MB", 1.2)
    if "quick_save_100MB/floor-widget" in b:
        timed("quick save of a 100 MB memo, the floor taking the text out of the memo (toRawText)",
              "quick_save_100MB", 1.2, "floor-widget")
    if "recovery_copy_100MB/fennelpad" in b:
        timed("recovery copy of an unsaved 100 MB memo, once typing pauses (off the keystroke path)",
              "recovery_copy_100MB", 1.5)
    small, large = b["keystroke/fennelpad/1"], b["keystroke/fennelpad/100"]
    row("one keystroke, program's own work, 1 MB memo", us(small), "—", "—", "≤ 0.1 ms", small <= 1e-4)
    same = large / small
    row("one keystroke, program's own work, 100 MB memo", us(large), "—", f"{same:.2f} (to 1 MB)",
        "≤ 0.1 ms, same as at 1 MB (within 2×)", large <= 1e-4 and same <= 2.0)
    timed("cut on a 10 MB memo", "cut_10MB", 1.5)
    timed("paste on a 10 MB memo", "paste_10MB", 1.5)
    timed("delete on a 10 MB memo", "delete_10MB", 1.5)
    timed("quick-save name search, 10000 names taken", "name_search_10000", 1.5)
    if "name_search_10000/floor-with-yield" in b:
        timed("quick-save name search, 10000 names taken, the floor yielding once per try as the search must",
              "name_search_10000", 1.5, "floor-with-yield")

    start, floor_start = d["startup_s"], d["floor_startup_s"]
    row("start-up to the tray icon (Xvfb, openbox, trayer)", ms(start), ms(floor_start), start / floor_start,
        "≤ 1.1 × floor", start / floor_start <= 1.1)
    rss, floor_rss = d["startup_rss_kib"], d["floor_text_empty_rss_kib"]
    row("resident memory after start-up", mib(rss), mib(floor_rss), rss / floor_rss, "≤ 1.05 × floor",
        rss / floor_rss <= 1.05)
    shown = lambda name, key: d.get(f"shown_{name}_{key}")
    if shown("fennelpad", "rss_kib") is not None:
        for key, what in (("rss_kib", "resident memory (RSS)"), ("pss_kib", "private memory (PSS)")):
            program, floor = shown("fennelpad", key), shown("floor_text", key)
            row(f"{what} with the window shown, back from the tray and idle; the floor a shown QPlainTextEdit",
                mib(program), mib(floor), program / floor, "≤ 1.05 × floor", program / floor <= 1.05)
    if d.get("restore_first_ms") is not None:
        first, later = d["restore_first_ms"], d["restore_later_ms"]
        row("first restore from the tray after start-up, click on the icon to the window's first paint",
            f"{first:.1f} ms", f"{later:.1f} ms (a later restore)", first / later, "≤ 1.5 × a later restore",
            first / later <= 1.5)
    if d.get("alt_k_ms") is not None:
        key, click = d["alt_k_ms"], d["click_k_ms"]
        row("Alt+K, the key to the quick save's box painted", f"{key:.1f} ms", f"{click:.1f} ms (a click on 簡単保存)",
            key / click, "≤ 1.2 × the click", key / click <= 1.2)
    if d.get("floor_open_s") is not None:
        program, floor = d["open_s"], d["floor_open_s"]
        row("open of the 100 MB file through the open dialog, Enter to the text shown and the program idle (Xvfb)",
            f"{program:.2f} s", f"{floor:.2f} s", program / floor, "≤ 1.5 × floor", program / floor <= 1.5)
    many = d.get("many_opens") or {}
    if many.get("fennelpad"):
        program, floor = many["fennelpad"], many.get("floor_open")
        opens = program["opens"][-1]
        gained = program["rss_kib"][-1] - program["rss_kib"][0]
        floor_gained = floor["rss_kib"][-1] - floor["rss_kib"][0] if floor else None
        row(f"resident memory gained over {opens:,} opens of a small file through the open dialog (Xvfb)",
            f"{gained:.0f} KiB", f"{floor_gained:.0f} KiB" if floor else "—", "—", "≤ 1 MiB", gained <= 1024)
        counts = lambda r: " → ".join(str(n) for n in r["fds"])
        row(f"open file descriptors after 0, {', '.join(f'{n:,}' for n in program['opens'][1:])} of those opens",
            counts(program), counts(floor) if floor else "—", "—", "the same throughout",
            len(set(program["fds"])) == 1)
    copy_kib = d["memo_units"] * 2 / 1024
    full, floor_full = d["open_rss_kib"], d["floor_text_full_rss_kib"]
    ratio = (full - copy_kib) / floor_full
    row("resident memory, 100 MB memo opened and quick-saved", mib(full), mib(floor_full),
        f"{ratio:.2f} (less the {mib(copy_kib)} copy)", "≤ 1.1 × floor + one copy of the text", ratio <= 1.1)

    def idle(work, program, floor):
        row(work, f"{program:.1f} ms", f"{floor:.1f} ms", "—", "< 20 ms", program < 20)

    idle("processor time over 10 s idle in the tray (Xvfb, openbox, trayer)", d["idle_tray_ms"],
         d["floor_idle_tray_ms"])
    if shown("fennelpad", "rest_ms") is not None:
        idle("processor time over 10 s with the window shown, from 11 s after the last input (a click into the memo)",
             shown("fennelpad", "rest_ms"), shown("floor_text", "rest_ms"))
        rate, floor_rate = shown("fennelpad", "rest_wakeups_per_s"), shown("floor_text", "rest_wakeups_per_s")
        row("wake-ups a second with the window shown, from 11 s after the last input (the caret at rest)",
            f"{rate:.1f}", f"{floor_rate:.1f}", "—", "≤ 1 a second", rate <= 1)
    elif d.get("idle_shown_ms") is not None:
        idle("processor time over 10 s idle with the window shown, the caret blinking in the memo",
             d["idle_shown_ms"], d["floor_idle_shown_ms"])
    if d.get("idle_never_docked_ms") is not None:
        idle("processor time over 10 s idle after start-up, a tray that takes the icon and never shows it",
             d["idle_never_docked_ms"], d["floor_idle_never_docked_ms"])
    refused = counters["tray_refused_10s/fennelpad"]
    idle(f"processor time over 10 s of the tray wait while the shell refuses the icon "
         f"({refused['refused_adds']:.0f} tries; Qt offscreen)", refused["cpu_ms"],
         counters["tray_refused_10s/floor"]["cpu_ms"])
    memory = d.get("memory") or {}
    saves = memory.get("quick_saves_10000_memory/fennelpad")
    if saves:
        growth = saves["rss_growth_kib"]
        row("resident memory gained over 10,000 quick saves, each box shown and answered (Xvfb)",
            f"{growth:.0f} KiB (heap {saves['heap_growth_kib']:.0f} KiB)",
            f"— (from {mib(saves['rss_before_kib'])}, the benchmark's texts included)",
            "—", "≤ 1 MiB", growth <= 1024)

    header = ("| work | fennelpad | floor | ratio | target | met? |\n"
              "|---|---|---|---|---|---|\n")
    table = header + "".join("| " + " | ".join(r) + " |\n" for r in rows)

    info = []
    for size in (1, 100):
        info.append((f"one keystroke with the widget's own work, {size} MB memo",
                     us(b[f"keystroke/info-total/{size}"]),
                     f"a bare QPlainTextEdit: {us(b[f'keystroke/info-widget/{size}'])}"))
    if d.get("floor_open_s") is None:
        info.append(("open of the 100 MB file through the dialog, Enter to text on screen (Xvfb)",
                     f"{d['open_s']:.2f} s", ""))
    info.append(("one full read of the 100 MB memo's text (Text)", ms(b["memo/info-text-read"]), ""))
    if "memo/info-raw-text" in b:
        info.append(("the memo's text as Qt hands it out: toRawText / toPlainText", ms(b["memo/info-raw-text"]),
                     ms(b["memo/info-plain-text"])))
    if "name_search_10000/floor-with-yield" in b:
        yielding = b["name_search_10000/floor-with-yield"]
        info.append(("the name search's floor with the adapter's yield (`doEvents`) after each `stat`",
                     ms(yielding), f"{yielding / b['name_search_10000/floor']:.2f} × the bare floor"))
    info.append(("code page 932 decode of 100 MB: the program's tables / glibc iconv",
                 ms(b["codec/info-decode-tables"]), ms(b["codec/info-decode-iconv"])))
    info.append(("code page 932 encode of the memo: the program's tables / glibc iconv",
                 ms(b["codec/info-encode-tables"]), ms(b["codec/info-encode-iconv"])))
    long_rows = []
    for work, key in (("open the file", "open"), ("type a key (a letter or Backspace) at its start", "type"),
                      ("paste it into the empty memo (the menu's paste)", "paste"),
                      ("paste it into the empty memo (Ctrl+V)", "ctrl_v")):
        for size in (1, 10):
            cells, met = [], True
            for suffix in ("", "_spaces"):
                name = f"long_line_{key}_{size}MB{suffix}"
                if name + "/fennelpad" not in b:
                    break
                program, floor = b[name + "/fennelpad"], b[name + "/floor"]
                cells += [ms(program), ms(floor), f"{program / floor:.2f}"]
                met = met and program / floor <= 2.0
            if len(cells) == 6:
                long_rows.append((f"{work}, {size} MB", *cells, "≤ 2 × floor", "yes" if met else "**no**"))
    long_table = ""
    if long_rows:
        long_table = ("| one line of ASCII, no line break | no spaces | floor | ratio | words between spaces | "
                      "floor | ratio | target | met? |\n|---|---|---|---|---|---|---|---|---|\n" +
                      "".join("| " + " | ".join(r) + " |\n" for r in long_rows))
    conditions = (("letters_64k", "64 Ki letters and digits, no space"),
                  ("letters_128k", "128 Ki letters and digits, no space"),
                  ("letters_256k", "256 Ki letters and digits, no space"),
                  ("words_256k", "256 Ki, words of 2 to 10 letters between spaces"),
                  ("japanese_256k", "256 Ki Japanese (kana and kanji), no space"),
                  ("letters_256k_twice_as_wide", "256 Ki letters, the edit twice as wide"),
                  ("letters_256k_dejavu_sans_mono", "256 Ki letters in DejaVu Sans Mono (no stand-in font)"),
                  ("letters_256k_hidden", "256 Ki letters, the edit not shown"),
                  ("letters_256k_wrap_anywhere", "256 Ki letters, wrapping anywhere"))
    condition_rows = []
    for key, what in conditions:
        name = "long_line_layout/info-" + key
        if name in b:
            lines = counters.get(name, {}).get("screen_lines")
            condition_rows.append((what, ms(b[name]), f"{lines:.0f}" if lines is not None else ""))
    condition_table = ""
    if condition_rows:
        condition_table = ("| one line in a bare QPlainTextEdit (the memo's size and font, wrapping at its width at "
                           "word boundaries) | setPlainText to drawn | screen lines |\n|---|---|---|\n" +
                           "".join("| " + " | ".join(r) + " |\n" for r in condition_rows))

    info_table = ("| measured for information | fennelpad | beside it |\n|---|---|---|\n" +
                  "".join("| " + " | ".join(r) + " |\n" for r in info))

    peer_table = peer_tables(d)

    m = machine()
    # When the benchmark program ran, so that a report written again from the same files keeps the run's time.
    started = context.get("date")
    when = datetime.datetime.fromisoformat(started) if started else datetime.datetime.now().astimezone()
    now = when.strftime("%Y-%m-%d %H:%M %Z")
    again = ""
    if "rerun" in data:
        rerun = data["rerun"]
        then = rerun["date"]
        then = (datetime.datetime.fromisoformat(then) if then else datetime.datetime.now().astimezone()).strftime(
            "%Y-%m-%d %H:%M %Z")
        names = ", ".join(f"`{name}`" for name in rerun["names"])
        again = f"""
These benchmarks of `fennelpad_bench` were run again on {then}, together in one run, on the same machine
(`FENNELPAD_BENCH_FILTER`); their figures replace those of the full run: {names}. Load average before that
run {args.rerun_load_before or '?'}, after it {args.rerun_load_after or '?'}.
"""
    text = f"""# Performance

Measured by `scripts/bench.sh` on {now}: {m['nproc']} processors ({m['cpu']}), {m['memory']} of memory,
{m['system']}, Linux {m['kernel']}, Qt {m['qt']}. Load average before the run {args.load_before or '?'}, after
it {args.load_after or '?'}. The memo file has {d['memo_bytes']} bytes of code page 932 text
({d['memo_units']} UTF-16 units, mixed Japanese and ASCII lines with CR LF).
{again}
Every figure is a median over repeated runs, and each is set beside its floor measured in the same run: the same
work done directly on Qt and the system, without the program around it. The floors convert with the same code
page tables as the program, the fastest converter on the machine (glibc iconv is slower, see below), so a ratio
shows only what the program adds.

{table}
{long_table}
{condition_table}
{info_table}
{peer_table}
## How each figure is taken

- The first nine rows come from `fennelpad_bench` (Google Benchmark), which runs the real core (`App`) on the
  real Qt adapter with `QT_QPA_PLATFORM=offscreen`. Only the modal parts are answered without a window: the
  open dialog gives the file, message boxes give OK or Yes, and the tray counts as present (offscreen has
  none). The main window is shown as after a press on the tray icon.
- Open: `Command4_Click` on an empty memo until the events after it are done. Floor: `read` of the file,
  decode, `QPlainTextEdit::setPlainText` on a shown edit of the same size and font, the same events.
- Quick save: `Command2_Click` on the 100 MB memo. Floor: encode, `open`/`write`/`close` of the same bytes
  and the CR LF. The second floor also takes the text out of the memo first, in Qt's fastest way
  (`QTextDocument::toRawText`, one paragraph separator between lines, which encodes as one byte where the
  file has CR LF), and keeps no copy of it; the program keeps one (`LastSavedText`, the memo as saved, which
  tells whether the memo is unsaved), in the room the last one had. `sync` runs before each, untimed.
- Keystroke: the handlers a key press runs, `KeyDown` (the Ctrl check) and the `Change` handler with its
  `textLength`, called on the real adapter; there is no floor, the target is a constant. The rows
  "for information" send real key presses (a letter, then Backspace) through Qt to the memo and to a bare
  `QPlainTextEdit`: nearly all of a key's cost at 100 MB is the toolkit's own.
- Cut, paste, delete: the menu commands on a 10 MB memo with 1000 characters selected in the middle (paste
  puts 1000 characters in their place). Floor: `setPlainText` of the resulting text on an edit that holds
  the 10 MB text before.
- Name search: a quick save of a one-character memo with a clock fixed at one second and the first choice
  plus the counters 0001 to 9999 taken, so the search ends at 10000. Floor: `stat` of the same 10001 names.
  The search yields once per try (edits made meanwhile are saved), so the second floor adds the adapter's
  `doEvents` after each `stat`.
- Processor time is read from the process's CPU-time clock (`clock_gettime` on the clock of its pid, all
  threads, in nanoseconds; `/proc/PID/stat` counts ticks of 10 ms). In the tray: over 10 s once the process has
  used less than 2 ms in a second, after start-up under trayer. "Never docks": the desktop's tray is
  `bench/tray_never_docks`, which owns the XEmbed selection `_NET_SYSTEM_TRAY_S0` and ignores every request
  to dock, so the program sees a notification area, goes to it and is never shown. A tray that refuses the icon
  does not exist for Qt (an add succeeds whenever a tray owns the selection), so the retry wait is measured in
  `fennelpad_bench`: the scripted shell refuses the add for 10 s while the real adapter yields; its floor is a
  Qt event loop with a timer ticking every second for the same 10 s.
- One long line: a file of one line of ASCII letters and digits (1 MB or 10 MB), without spaces or with words of
  2 to 10 characters between spaces. Open: `Command4_Click` into an empty memo that last held short lines (after
  Reset, as a user has it). Type: a letter, then Backspace, sent to the memo at the start of the line, each key
  timed with its events. Paste: the menu's paste and Ctrl+V into the empty memo, the line on the clipboard. The
  floor is a bare `QPlainTextEdit` of the memo's size and font, wrapping at the widget's width with the word
  wrap mode the memo uses for such a line, doing the same with Qt alone (`setPlainText`, the key, `paste()`,
  Ctrl+V). The conditions table times one `setPlainText` of one line into a fresh bare edit, nothing else.
- Memory over quick saves: `fennelpad_bench` on the benchmark's X display (trayer, openbox), 200 quick saves
  first, then 10,000, each under a clock one second later than the last (so each finds its name at once) and
  each with the real message box, answered with its default button once it has been drawn. `VmRSS` before and
  after the 10,000, and the bytes malloc holds (`mallinfo2`).
- The desktop: `bench/desktop_bench.py` starts Xvfb on the first free display of 400 to 499
  (`FENNELPAD_BENCH_DISPLAYS` or `--displays` set another range; the test suite's servers take the lowest free
  displays), openbox with its iconify animation off (it draws outlines from the tray to the window for a tenth of
  a second, the window manager's time) and trayer. As root it runs in a mount namespace of its own with empty lock
  folders (`/tmp/fennelpad-UID`, `/run/user`), so that the program measured never meets an instance of the tests
  or of a user. Each program runs from a folder of its own with the settings file `1␍␊␍␊␍␊0␍␊`.
  `bench/desktop/paint_watch` hears every drawing on the screen from the X server (DAMAGE, raw rectangles) and
  sends the input itself (XTEST), giving the moment of each press: a window's first paint is the first drawing
  after the input that covers nine tenths of its client area.
- Turns: every measurement on the desktop runs in rounds, each program once a round in the same order (fennelpad,
  its floor, FeatherPad, Mousepad, gedit; A B C A B C …), so that a drift in the machine's load falls on all of
  them alike; each figure is the median of its rounds. The load average is read before and after the whole run.
- Start-up: each program started 25 times in turn with the floor. `bench/tray_watch` reads the trayer panel's
  window tree every quarter of a millisecond and gives the moment a window with the program's name sits in it
  (Qt's tray icon window, embedded by trayer). The floor is `bench/floor_tray`, a Qt program that only shows a
  tray icon. Resident memory after start-up is `VmRSS` from `/proc/PID/status` once the process has used no
  processor time for a second (the window hidden in the tray); its floor is
  `bench/floor_text`, a tray icon and a hidden `QPlainTextEdit` window.
- Window shown: fennelpad restored from the tray by a click on its icon; the floor `floor_text --show`, a tray
  icon and a shown `QPlainTextEdit`; the peers as they start. Once the process is quiet, a click into the middle
  of the text area (the last input); processor time and wake-ups over the 10 s after it (the caret blinking) and
  over 10 s from 11 s after it (fennelpad stops its caret 10 s after the last input; GTK does too, by default;
  Qt's own edit blinks on). Wake-ups are the voluntary context switches of all the process's threads
  (`/proc/PID/task/*/status`): a thread that waits and is woken goes back to sleep once. Then `VmRSS`, and from
  `/proc/PID/smaps_rollup` PSS (each shared page divided among the processes that map it), USS (the pages that
  only this process maps, private clean and dirty) and of those the private dirty pages, the ones it has
  written. A library's pages count as the process's own while no other process maps them, so PSS and USS move
  with what else runs on the machine; the private dirty pages do not.
- Restores: 7 start-ups, each with the first restore (the click on the tray icon to the window's first paint)
  and three later ones, the window minimised to the tray before each.
- Alt+K against a click on 簡単保存: in one restored window, a letter typed into the memo (so the button is
  enabled) and the program quiet, then Alt+K or a click on the button, to the first paint of the message box;
  15 of each in turn, after one of each left out (the first box builds its icons).
- With the 100 MB memo: a click on the tray icon, Alt+O, the path typed into Qt's file dialog, Enter, a wait until
  text pixels show in the memo (`xwd`, in the middle of the window) and the program is idle (no 20 ms in which it
  used more than a quarter of a processor, for a second); the figure is the later of the two moments. Then
  Alt+K, Enter on the message box, then `VmRSS`. The floor of the open is `bench/desktop/floor_open`, a shown
  `QPlainTextEdit` of the memo's size and font that opens through Qt's own file dialog (Ctrl+O), reads the file,
  decodes it with the program's tables and sets it; it is timed to the same end. The floor of the memory,
  `floor_text FILE SAVED`, loads the same file into its edit, shows it and writes it back. Two seconds after the
  open, the program writes the recovery copy of the unsaved memo; that comes after the idle second and is not in
  the figure.
- Peers (Debian packages), timed to the same end as fennelpad: text shown in the middle of the window and the
  process idle. FeatherPad opens the file through its open dialog (Ctrl+O, the path typed, Enter); it cannot be
  told the encoding of a file it opens and reads this one as CP1252, so it shows other characters than the
  file holds. Mousepad's dialog stops at an encoding question for a file that is not UTF-8, and gedit's detects
  the encoding among candidates without CP932, so both get the file at launch with its encoding
  (`--encoding=SHIFT_JIS`: Mousepad knows no CP932, and the file holds nothing outside Shift_JIS;
  `--encoding=CP932` for gedit), and a plain launch to its empty window painted and idle is taken off.
- Many opens: the program and its floor `floor_open`, each on a desktop of its own at the same time (memory and
  descriptors are no timings). Each open is the open key (Alt+O; fennelpad then asks whether to discard the memo,
  answered Yes with Enter), the path of a 4 KB code page 932 file typed into the dialog, Enter, and the window
  drawn again. Ten opens first, then readings after 0, 250, 500 and 1,000 more: `VmRSS` once the process has
  used no processor time for a second, and 31 s later (Qt lets an idle pooled thread go after 30 s) the entries
  of `/proc/PID/fd`, with what each refers to.
"""
    if args.notes and os.path.exists(args.notes):
        with open(args.notes) as f:
            text += "\n" + f.read()
    text = text.rstrip() + "\n\n" + carried_over(args.out)
    with open(args.out, "w") as f:
        f.write(text)
    print(table)
    print(info_table)
    print(peer_table)


if __name__ == "__main__":
    main()
