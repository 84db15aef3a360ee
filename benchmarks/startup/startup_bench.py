#!/usr/bin/env python3
"""Time to the first window and resident memory of Sorakey beside TIPP10, and its time to end.

Starts a virtual X display of its own (Xvfb, no window manager) and watches its root
window with `xev -root -event substructure`: a MapNotify there is a top-level window
being mapped. Then, in interleaved rounds (Sorakey, TIPP10, Sorakey, ...), it starts each
program, takes the time from the start of the process to the first top-level window
mapped, reads the process's resident memory (VmRSS of /proc/<pid>/status) one second
after that, and ends the program with SIGTERM.

For Sorakey it then times the way out as the player takes it: Escape on the menu, from the
moment the key is sent to the menu window's unmapping, and to the end of the process.
The benchmark is the game's parent and waits for it, so the end is seen as soon as the
process has exited; a process that is not one's own child is removed only when whoever
adopted it reaps it, which in some containers (an init that reaps now and then) adds
seconds that are not the game's. TIPP10 is ended with SIGTERM.

Sorakey runs from a copy of its program folder with a settings file, so that it starts as
on any day after the first; TIPP10 runs once before the rounds, so that its first-start
wizard is behind it too. Both share a temporary HOME. Every program starts once before
the timed rounds, so that the files it reads are in the page cache.

The audio set-ups (--audio):
  disk   Sorakey's sound goes through SDL's "disk" driver into /dev/null, which runs at
         the pace of a sound card: the game with sound on
  dummy  SDL's "dummy" driver, which opens and throws the sound away
  none   SDL finds no sound device (the machine has none): the failure path
The figures are the median and the 90th percentile over the rounds, and the ratios
Sorakey / TIPP10 of the medians. At the moment of the Escape the sound output is open
(it closes after three quiet seconds), so its closing is part of the way out.

Usage: startup_bench.py --program build/sorakey/sorakey [--rounds 10] [--audio disk,none]
                        [--tipp10 PATH|none]
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from desktop import SETTINGS, start_xvfb  # noqa: E402

MAP_TIMEOUT = 20.0
RSS_DELAY = 1.0
EXIT_TIMEOUT = 10.0
MENU_TITLE = "^Sorakey Menu$"


class MapWatcher:
    """Reports the moments at which top-level windows of the display are mapped and unmapped."""

    def __init__(self, display):
        env = dict(os.environ, DISPLAY=display)
        self.proc = subprocess.Popen(
            ["stdbuf", "-oL", "xev", "-root", "-event", "substructure"],
            env=env, stdout=subprocess.PIPE, text=True)
        self.cond = threading.Condition()
        self.events = {"MapNotify": [], "UnmapNotify": []}
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            kind = line.split(" ", 1)[0]
            if kind in self.events:
                now = time.monotonic()
                with self.cond:
                    self.events[kind].append(now)
                    self.cond.notify_all()

    def _first_after(self, kind, start, timeout):
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                later = [t for t in self.events[kind] if t >= start]
                if later:
                    return later[0]
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.cond.wait(left)

    def first_map_after(self, start, timeout):
        return self._first_after("MapNotify", start, timeout)

    def first_unmap_after(self, start, timeout):
        return self._first_after("UnmapNotify", start, timeout)

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


def xdotool(env, *arguments):
    return subprocess.run(["xdotool", *arguments], env=env, capture_output=True, text=True).stdout.split()


def escape_from_menu(proc, env, watcher):
    """Presses Escape on Sorakey's menu: (ms to the menu unmapped, ms to the process's end),
    or None when the menu is not found or the game does not end."""
    menu = xdotool(env, "search", "--onlyvisible", "--name", MENU_TITLE)
    if not menu:
        return None
    xdotool(env, "windowfocus", "--sync", menu[0])
    pressed = time.monotonic()
    xdotool(env, "key", "Escape")
    try:
        proc.wait(timeout=EXIT_TIMEOUT)
    except subprocess.TimeoutExpired:
        return None
    ended = time.monotonic()
    unmapped = watcher.first_unmap_after(pressed, 0.0)
    return ((unmapped - pressed) * 1000.0 if unmapped is not None else float("nan"),
            (ended - pressed) * 1000.0)


def run_once(command, cwd, env, watcher, escape=False):
    """Time to the first map (ms), the RSS one second later (MiB) and, with escape, the way
    out by Escape (escape_from_menu); None when no window came."""
    start = time.monotonic()
    proc = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        mapped = watcher.first_map_after(start, MAP_TIMEOUT)
        if mapped is None:
            return None
        time.sleep(max(0.0, mapped + RSS_DELAY - time.monotonic()))
        rss = rss_mib(proc.pid)
        exit_times = escape_from_menu(proc, env, watcher) if escape else None
        return (mapped - start) * 1000.0, rss, exit_times
    finally:
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        time.sleep(0.3)  # let the display settle before the next program


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True, help="the game, e.g. build/sorakey/sorakey")
    parser.add_argument("--tipp10", default="/usr/bin/tipp10", help="TIPP10's program, or none to time Sorakey alone")
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--audio", default="disk,none", help="comma-separated: disk, dummy, none")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="sorakey-startup-")
    game_dir = os.path.join(work, "sorakey")
    shutil.copytree(os.path.dirname(os.path.abspath(args.program)), game_dir,
                    ignore=shutil.ignore_patterns("setting.ini", "Score.htm"))
    with open(os.path.join(game_dir, "setting.ini"), "w", newline="") as settings:
        settings.write(SETTINGS)
    home = os.path.join(work, "home")
    os.makedirs(home)

    xvfb, display = start_xvfb()
    watcher = MapWatcher(display)
    time.sleep(0.3)
    base_env = dict(os.environ, DISPLAY=display, HOME=home, QT_QPA_PLATFORM="xcb",
                    XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_DATA_HOME=os.path.join(home, ".local/share"))
    base_env.pop("WAYLAND_DISPLAY", None)
    try:
        print(f"{args.rounds} interleaved rounds on {display}; time from process start to the first "
              f"top-level window mapped, VmRSS {RSS_DELAY:.0f} s later")
        for audio in [a for a in args.audio.split(",") if a]:
            env = dict(base_env)
            if audio == "disk":
                env.update(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE="/dev/null")
            elif audio == "dummy":
                env.update(SDL_AUDIODRIVER="dummy")
            elif audio == "none":
                env.pop("SDL_AUDIODRIVER", None)
            else:
                sys.exit(f"unknown audio set-up {audio!r}")
            programs = {"Sorakey": ([os.path.join(game_dir, "sorakey")], game_dir)}
            if args.tipp10 != "none":
                programs["TIPP10"] = ([args.tipp10], home)
            results = {name: [] for name in programs}
            for name, (command, cwd) in programs.items():  # warm-up, not counted
                run_once(command, cwd, env, watcher, escape=name == "Sorakey")
            for _ in range(args.rounds):
                for name, (command, cwd) in programs.items():
                    result = run_once(command, cwd, env, watcher, escape=name == "Sorakey")
                    if result is None:
                        print(f"  {name}: no window within {MAP_TIMEOUT:.0f} s", file=sys.stderr)
                    else:
                        results[name].append(result)
            print(f"\naudio: {audio}")
            print(f"  {'program':<8} {'window p50':>11} {'p90':>8} {'min':>8} {'RSS p50':>9} {'max':>7}")
            medians = {}
            for name, rows in results.items():
                if not rows:
                    continue
                times = [t for t, _, _ in rows]
                rss = [r for _, r, _ in rows]
                medians[name] = (statistics.median(times), statistics.median(rss))
                print(f"  {name:<8} {medians[name][0]:8.1f} ms {percentile(times, 0.9):5.1f} ms "
                      f"{min(times):5.1f} ms {medians[name][1]:5.1f} MiB {max(rss):5.1f}")
            if len(medians) == 2:
                (gt, gr), (tt, tr) = medians["Sorakey"], medians["TIPP10"]
                print(f"  ratio Sorakey/TIPP10: first window {gt / tt:.2f}, resident memory {gr / tr:.2f}")
            exits = [e for _, _, e in results["Sorakey"] if e is not None]
            if len(exits) < len(results["Sorakey"]):
                print(f"  Sorakey: {len(results['Sorakey']) - len(exits)} rounds did not end by Escape "
                      f"within {EXIT_TIMEOUT:.0f} s", file=sys.stderr)
            if exits:
                print(f"  Sorakey, Escape on the menu: window unmapped p50 "
                      f"{statistics.median([u for u, _ in exits]):.1f} ms, process ended p50 "
                      f"{statistics.median([e for _, e in exits]):.1f} ms, p90 "
                      f"{percentile([e for _, e in exits], 0.9):.1f} ms, max {max(e for _, e in exits):.1f} ms")
    finally:
        watcher.stop()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
