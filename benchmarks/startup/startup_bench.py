#!/usr/bin/env python3
"""Time to the first window and resident memory of Sorakey beside TIPP10.

Starts a virtual X display of its own (Xvfb, no window manager) and watches its root
window with `xev -root -event substructure`: a MapNotify there is a top-level window
being mapped. Then, in interleaved rounds (Sorakey, TIPP10, Sorakey, ...), it starts each
program, takes the time from the start of the process to the first top-level window
mapped, reads the process's resident memory (VmRSS of /proc/<pid>/status) one second
after that, and ends the program with SIGTERM.

Sorakey runs from a copy of its program folder with a settings file, so that it starts as
on any day after the first; TIPP10 runs once before the rounds, so that its first-start
wizard is behind it too. Both share a temporary HOME. Every program starts once before
the timed rounds, so that the files it reads are in the page cache.

The audio set-ups (--audio):
  disk   Sorakey's sound goes through SDL's "disk" driver into /dev/null, which runs at
         the pace of a sound card: the game with sound on
  none   SDL finds no sound device (the machine has none): the failure path
The figures are the median and the 90th percentile over the rounds, and the ratios
Sorakey / TIPP10 of the medians.

Usage: startup_bench.py --program build/sorakey/sorakey [--rounds 10] [--audio disk,none]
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


class MapWatcher:
    """Reports the moments at which top-level windows of the display are mapped."""

    def __init__(self, display):
        env = dict(os.environ, DISPLAY=display)
        self.proc = subprocess.Popen(
            ["stdbuf", "-oL", "xev", "-root", "-event", "substructure"],
            env=env, stdout=subprocess.PIPE, text=True)
        self.cond = threading.Condition()
        self.maps = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            if line.startswith("MapNotify"):
                now = time.monotonic()
                with self.cond:
                    self.maps.append(now)
                    self.cond.notify_all()

    def first_map_after(self, start, timeout):
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                later = [t for t in self.maps if t >= start]
                if later:
                    return later[0]
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.cond.wait(left)

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


def run_once(command, cwd, env, watcher):
    """Time to the first map (ms) and the RSS one second later (MiB), or None."""
    start = time.monotonic()
    proc = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        mapped = watcher.first_map_after(start, MAP_TIMEOUT)
        if mapped is None:
            return None
        time.sleep(max(0.0, mapped + RSS_DELAY - time.monotonic()))
        return (mapped - start) * 1000.0, rss_mib(proc.pid)
    finally:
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
    parser.add_argument("--tipp10", default="/usr/bin/tipp10")
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--audio", default="disk,none", help="comma-separated: disk, none")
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
            elif audio == "none":
                env.pop("SDL_AUDIODRIVER", None)
            else:
                sys.exit(f"unknown audio set-up {audio!r}")
            programs = {
                "Sorakey": ([os.path.join(game_dir, "sorakey")], game_dir),
                "TIPP10": ([args.tipp10], home),
            }
            results = {name: [] for name in programs}
            for name, (command, cwd) in programs.items():  # warm-up, not counted
                run_once(command, cwd, env, watcher)
            for _ in range(args.rounds):
                for name, (command, cwd) in programs.items():
                    result = run_once(command, cwd, env, watcher)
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
                times = [t for t, _ in rows]
                rss = [r for _, r in rows]
                medians[name] = (statistics.median(times), statistics.median(rss))
                print(f"  {name:<8} {medians[name][0]:8.1f} ms {percentile(times, 0.9):5.1f} ms "
                      f"{min(times):5.1f} ms {medians[name][1]:5.1f} MiB {max(rss):5.1f}")
            if len(medians) == 2:
                (gt, gr), (tt, tr) = medians["Sorakey"], medians["TIPP10"]
                print(f"  ratio Sorakey/TIPP10: first window {gt / tt:.2f}, resident memory {gr / tr:.2f}")
    finally:
        watcher.stop()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
