#!/usr/bin/env python3
"""Latency from a real input event (XTEST) to the changed screen, for every click of a draw, at 25 and at 100
players side by side: opening the board (Alt+J), Start (Alt+A), Stop (Alt+P), the commit (Alt+O), a slot
click, the prompt's answer (Alt+E) and the restart. The program runs on its own Xvfb, once per player
count and round, the counts alternating which goes first; each latency waits for the pixels of the control
that the input changes (see side_by_side.py, whose X helpers this uses).

Usage: bench/click_latency.py [--program build-bench/app/tapsola] [--rounds 5] [--draws 10]
Prints the median and 99th percentile of each click at each count and the ratio of the medians.
"""

import argparse
import os
import shutil
import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from side_by_side import CMDSTOP, LBLNRO_0, VirtualDisplay, launch, stop, xdotool  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent

# Places in the window, in pixels.
CMDSTART = (8, 16, 161, 25)      # hidden by Alt+A, shown again by the commit
CMDCONT = (688, 456, 169, 17)    # hidden by Alt+J, shown by the restart
PRESET_100 = (580, 464)          # the "100" button of the player count
LBLALUSTA = (808, 472)           # the restart label
SLOT_0 = (24, 56)                # the first slot's number

CLICKS = ["open board (Alt+J)", "Start (Alt+A)", "Stop (Alt+P)", "commit (Alt+O)", "slot click",
          "decline (Alt+E)", "restart (click)"]


def one_round(program, players, env, watcher, xin, draws, samples):
    proc, map_ms, window = launch({"path": program}, env, watcher)
    try:
        if map_ms is None:
            raise RuntimeError("window never mapped")
        time.sleep(1.0)
        xdotool(env, "windowfocus", "--sync", str(window))
        if players == 100:
            xin.click(window, *PRESET_100)
            time.sleep(0.2)

        def measure(name, rect, act):
            latency = xin.latency_ms(window, rect, act)
            if latency is None:
                raise RuntimeError(f"{name}: no change on screen")
            samples[players][name].append(latency)
            time.sleep(0.15)

        for _ in range(draws):
            measure("open board (Alt+J)", CMDCONT, lambda: xin.alt_key("j"))
            measure("Start (Alt+A)", CMDSTOP, lambda: xin.alt_key("a"))
            measure("Stop (Alt+P)", CMDSTOP, lambda: xin.alt_key("p"))
            time.sleep(0.1)  # the name box opens 20 ms after the stop
            measure("commit (Alt+O)", CMDSTART, lambda: xin.alt_key("o"))
            measure("slot click", LBLNRO_0, lambda: xin.click(window, *SLOT_0))
            measure("decline (Alt+E)", LBLNRO_0, lambda: xin.alt_key("e"))
            measure("restart (click)", CMDCONT, lambda: xin.click(window, *LBLALUSTA))
    finally:
        stop(proc)


def p99(values):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, round(0.99 * (len(ordered) - 1)))]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--program", default=str(ROOT / "build-bench" / "app" / "tapsola"))
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--draws", type=int, default=10, help="draws per round")
    args = ap.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            sys.exit(f"missing tool: {tool}")

    samples = {n: {c: [] for c in CLICKS} for n in (25, 100)}
    with VirtualDisplay() as screen:
        print(f"# {time.strftime('%Y-%m-%d %H:%M:%S')} {args.program}, {args.rounds} rounds of {args.draws} draws, "
              f"load {os.getloadavg()[0]:.2f}")
        for rnd in range(args.rounds):
            for players in ((25, 100) if rnd % 2 == 0 else (100, 25)):
                one_round(args.program, players, screen.env, screen.watcher, screen.xin, args.draws, samples)
    print(f"# load after the run {os.getloadavg()[0]:.2f}\n")
    print("| Click | 25 players median / p99 (ms) | 100 players median / p99 (ms) | 100/25 (medians) |")
    print("|---|---|---|---|")
    for c in CLICKS:
        a, b = samples[25][c], samples[100][c]
        print(f"| {c} | {statistics.median(a):.2f} / {p99(a):.2f} | {statistics.median(b):.2f} / {p99(b):.2f} "
              f"| {statistics.median(b) / statistics.median(a):.2f} |")

if __name__ == "__main__":
    main()
