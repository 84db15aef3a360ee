#!/usr/bin/env python3
"""What the game costs while the player does nothing, measured from outside.

Starts the real program in a virtual X display with its sound through SDL's "disk" driver
into /dev/null (which paces itself like a sound card), and reads the kernel's counters of
the whole process (every thread): CPU time from /proc/<pid>/stat and the number of times
a thread was woken (voluntary plus involuntary context switches, /proc/<pid>/task/*/status).

Phases, each measured over --seconds:
  menu, output open   the first seconds, while the output opened at start-up is still open
                      (this is what every moment cost before the output closed at rest)
  menu at rest        after the quiet delay: nothing sounds and the output is closed
  play, before Start  the play screen of NORMAL, before Start is pressed
  play, count-down    after Start: "Ready!?", the output opening for the music

Usage: idle_bench.py --program build/sorakey/sorakey [--seconds 10]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from desktop import SETTINGS, start_xvfb  # noqa: E402

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def wakeups(pid):
    """Context switches of every thread of the process, with the number of threads."""
    total, threads = 0, 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as status:
                for line in status:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
            threads += 1
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return total, threads


def measure(pid, seconds):
    cpu0, (woken0, _) = cpu_ticks(pid), wakeups(pid)
    start = time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - start
    cpu1, (woken1, threads) = cpu_ticks(pid), wakeups(pid)
    return {
        "cpu_percent": 100.0 * (cpu1 - cpu0) / CLOCK_TICKS / elapsed,
        "wakeups_per_s": (woken1 - woken0) / elapsed,
        "threads": threads,
    }


def wait_for_window(display, title, timeout=20.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                               capture_output=True, text=True, env=dict(os.environ, DISPLAY=display)).stdout.split()
        if found:
            return found[0]
        time.sleep(0.1)
    sys.exit(f"window {title!r} never came")


def key(display, name):
    subprocess.run(["xdotool", "key", name], env=dict(os.environ, DISPLAY=display), check=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--seconds", type=float, default=10.0)
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="sorakey-idle-")
    xvfb, display = start_xvfb("1024x768x24")
    game = None
    try:
        game_dir = os.path.join(work, "sorakey")
        shutil.copytree(os.path.dirname(os.path.abspath(args.program)), game_dir,
                        ignore=shutil.ignore_patterns("setting.ini", "Score.htm"))
        with open(os.path.join(game_dir, "setting.ini"), "w", newline="") as settings:
            settings.write(SETTINGS)
        env = dict(os.environ, DISPLAY=display, HOME=work, QT_QPA_PLATFORM="xcb",
                   SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE="/dev/null")
        game = subprocess.Popen([os.path.join(game_dir, os.path.basename(args.program))], cwd=game_dir, env=env,
                                stderr=subprocess.DEVNULL)
        wait_for_window(display, "Sorakey Menu")
        time.sleep(0.3)
        results = [("menu, output open (first 1.5 s)", measure(game.pid, 1.5))]
        time.sleep(4.0)  # past the quiet delay
        results.append(("menu at rest", measure(game.pid, args.seconds)))
        key(display, "Return")  # NORMAL has the focus
        wait_for_window(display, "Sorakey")
        time.sleep(4.0)
        results.append(("play, before Start", measure(game.pid, args.seconds)))
        key(display, "Return")  # Start
        results.append(("play, count-down (1.5 s)", measure(game.pid, 1.5)))

        print(f"{'phase':34} {'CPU %':>7} {'wake-ups/s':>11} {'threads':>8}")
        for name, figures in results:
            print(f"{name:34} {figures['cpu_percent']:7.2f} {figures['wakeups_per_s']:11.1f} {figures['threads']:8d}")
    finally:
        if game:
            game.kill()
            game.wait()
        xvfb.kill()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
