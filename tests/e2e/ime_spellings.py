#!/usr/bin/env python3
"""NORMAL typed as a player used to a Japanese input method types it, on the real program
in a virtual X display: nn for every ん and xtu for every っ, where the course's guide
spells ん as n and っ by doubling the next consonant (thi and che stand as the guide
spells them).

With ImeSpellings=1 in setting.ini the course ends with 0 wrong keys, as history.db
records it. With ImeSpellings=0 the same keys miss: the course does not end, and the run
is recorded as left unfinished when the player leaves it with Escape.

Run under xvfb-run (ctest does): python3 ime_spellings.py <program folder>
"""

import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from play_through import TIMEOUT, course_keys, key, wait_for_window, xdotool  # noqa: E402

KEY_DELAY_MS = 30
CONSONANTS = set("bcdfghjklmpqrstvwxyz")


def ime_keys(romaji):
    """The guide's keys with every ん as nn and every っ as xtu.

    In the course's spelling an n that does not start a syllable (before a consonant
    other than n or y, or before anything that is no letter) is ん, "nn" is ん, and a
    consonant other than n doubled is っ followed by its syllable.
    """
    keys = []
    i = 0
    while i < len(romaji):
        c = romaji[i]
        after = romaji[i + 1] if i + 1 < len(romaji) else ""
        if c == "n" and after == "n":
            keys.append("nn")
            i += 2
        elif c == "n" and (after == "" or after not in "aiueoy"):
            keys.append("nn")
            i += 1
        elif c in CONSONANTS and after == c:
            keys.append("xtu")
            i += 1
        else:
            keys.append(c)
            i += 1
    return "".join(keys)


def settings(ime):
    lines = ["[Setting]", "zi=0", "ti=0", "tu=0", "si=0", "fu=0", "sya=0", "zya=0", "tya=0", "la=0",
             "InputView=0", "NetRanking=0", f"ImeSpellings={ime}", "username=guest", ""]
    return "\r\n".join(lines).encode("cp932")


def last_run(program):
    db = sqlite3.connect(os.path.join(program, "history.db"))
    try:
        return db.execute("SELECT completed, all_type, diff_type FROM runs ORDER BY id DESC LIMIT 1").fetchone()
    finally:
        db.close()


def play(source, work, ime, keys):
    program = os.path.join(work, f"sorakey-ime{ime}")
    shutil.copytree(source, program, ignore=shutil.ignore_patterns("setting.ini", "Score.htm", "history.db*"))
    with open(os.path.join(program, "setting.ini"), "wb") as f:
        f.write(settings(ime))

    env = dict(os.environ, SDL_AUDIODRIVER="dummy", QT_QPA_PLATFORM="xcb")
    game = subprocess.Popen([os.path.join(program, "sorakey")], cwd=work, env=env)
    try:
        wait_for_window("Sorakey Menu")
        time.sleep(0.5)
        key("Return")  # NORMAL has the focus
        wait_for_window("Sorakey")  # the play screen
        key("Return")  # Start
        # The first sentence check names the first sentence in the title, a tenth of a
        # second after GO!!; a key before GO!! would count as wrong, however busy the machine.
        wait_for_window("Sorakey - 1/[0-9]+")
        xdotool("type", "--delay", str(KEY_DELAY_MS), keys)
        if ime:
            wait_for_window("成績")
            # 確認 takes Return only once the result screen's sequence has run, half a
            # second after the screen was made; a Return before that is not taken, so it
            # is pressed again until the screen closes.
            time.sleep(1.0)
            for _ in range(10):
                key("Return")  # 確認
                try:
                    wait_for_window("成績", gone=True, timeout=2.0)
                    break
                except AssertionError:
                    pass
            wait_for_window("成績", gone=True)
        else:
            time.sleep(1.0)
            key("Escape")  # leave the course that the misses kept from ending
        wait_for_window("Sorakey Menu")
        time.sleep(0.3)
        key(*["Tab"] * 8)  # to EXIT
        key("space")
        game.wait(timeout=TIMEOUT)
    finally:
        if game.poll() is None:
            game.kill()
    assert game.returncode == 0, game.returncode
    # The run is written on the history's own thread, before the program ends.
    return last_run(program)


def main():
    source = sys.argv[1]
    guide = course_keys(source)
    keys = ime_keys(guide)
    assert keys.count("xtu") >= 5 and keys.count("nn") > guide.count("nn"), "the course offers too little to test"
    work = tempfile.mkdtemp(prefix="sorakey-ime-")

    completed, all_type, diff_type = play(source, work, 1, keys)
    print(f"ImeSpellings=1: completed={completed} keys={all_type} wrong={diff_type} (typed {len(keys)})")
    assert completed == 1, "the course did not end"
    assert diff_type == 0, diff_type
    assert all_type == len(keys), (all_type, len(keys))

    completed, all_type, diff_type = play(source, work, 0, keys)
    print(f"ImeSpellings=0: completed={completed} keys={all_type} wrong={diff_type}")
    assert completed == 0, "the same keys ended the course with the game's own spellings"

    shutil.rmtree(work)
    print("typed as an input method spells")


if __name__ == "__main__":
    main()
