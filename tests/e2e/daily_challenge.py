#!/usr/bin/env python3
"""Today's challenge (今日の課題) on the real program in a virtual X display.

Copies the program folder with a practice library of its own in data/practice and a
settings file without the net ranking, opens the daily-play dialog from its small button
beside 記録 (ten Tabs from NORMAL), starts the challenge with Return, types the course
the game wrote (daily.txt beside setting.ini, shortest sentence first), closes the result
and ends the game. Checks that the course holds the library's records that fit, and that
history.db notes today's challenge as done.

Run under xvfb-run (ctest does): python3 daily_challenge.py <program folder>
"""

import datetime
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from play_through import TIMEOUT, key, wait_for_window, xdotool  # noqa: E402

KEY_DELAY_MS = 40
# Three files of plain kana, whose guides no spelling choice rewrites; the last record
# is too long for the challenge and never comes up.
LIBRARY = {
    "rows-a.txt": [("あか", "aka"), ("かお", "kao"), ("いけ", "ike"), ("うえ", "ue")],
    "rows-k.txt": [("ここ", "koko"), ("きく", "kiku"), ("かく", "kaku"), ("けさ", "kesa")],
    "words.txt": [("さくら", "sakura"), ("なまえ", "namae"), ("ながい", "na" * 31)],
}


def question_file(records, bare_end=False):
    lines = [f"{sentence},{romaji}" for sentence, romaji in records]
    lines.append("終わり" if bare_end else "終わり,owari")
    return ("\r\n".join(lines) + "\r\n").encode("cp932")


def read_course(path):
    text = open(path, "rb").read().decode("cp932")
    rows = [line.split(",") for line in text.split("\r\n") if line]
    assert rows[-1] == ["終わり", "owari"], rows[-1]
    return [(fields[0], fields[1]) for fields in rows[:-1]]


def main():
    source = sys.argv[1]
    work = tempfile.mkdtemp(prefix="sorakey-daily-")
    program = os.path.join(work, "sorakey")
    shutil.copytree(source, program, ignore=shutil.ignore_patterns("setting.ini", "Score.htm", "history.db*",
                                                                   "daily.txt", "random.txt"))
    library = os.path.join(program, "data", "practice")
    shutil.rmtree(library, ignore_errors=True)
    os.makedirs(library)
    for name, records in LIBRARY.items():
        with open(os.path.join(library, name), "wb") as f:
            f.write(question_file(records, bare_end=name == "words.txt"))
    with open(os.path.join(program, "setting.ini"), "wb") as f:
        f.write(b"[Setting]\r\nNetRanking=0\r\nusername=guest\r\n")

    day_before = datetime.date.today()
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", QT_QPA_PLATFORM="xcb")
    game = subprocess.Popen([os.path.join(program, "sorakey")], cwd=work, env=env)
    try:
        wait_for_window("Sorakey Menu")
        time.sleep(0.5)
        key(*["Tab"] * 10)  # past the nine buttons and 記録
        key("space")
        wait_for_window("毎日の練習")
        time.sleep(0.3)
        key("Return")  # 今日の課題を始める has the focus
        wait_for_window("Sorakey")  # the play screen
        course = read_course(os.path.join(program, "daily.txt"))
        key("Return")  # Start
        wait_for_window("Sorakey - 1/[0-9]+")
        xdotool("type", "--delay", str(KEY_DELAY_MS), "".join(romaji for _, romaji in course))
        wait_for_window("成績")
        # 確認 takes Return once the result screen's sequence has run.
        time.sleep(1.0)
        for _ in range(10):
            key("Return")
            try:
                wait_for_window("成績", gone=True, timeout=2.0)
                break
            except AssertionError:
                pass
        wait_for_window("Sorakey Menu")
        time.sleep(0.3)
        key("Escape")
        game.wait(timeout=TIMEOUT)
    finally:
        if game.poll() is None:
            game.kill()
    assert game.returncode == 0, game.returncode

    fitting = [r for records in LIBRARY.values() for r in records if len(r[1]) <= 60]
    print("course:", course)
    assert sorted(course) == sorted(fitting), course
    assert [len(r) for _, r in course] == sorted(len(r) for _, r in course), course
    history = sqlite3.connect(os.path.join(program, "history.db"))
    days = [row[0] for row in history.execute("SELECT day FROM daily_done")]
    runs = history.execute("SELECT course, completed FROM runs").fetchall()
    history.close()
    assert runs == [("file", 1)], runs
    assert len(days) == 1 and days[0] in (day_before.isoformat(), datetime.date.today().isoformat()), days
    shutil.rmtree(work)
    print("daily challenge done:", days[0])


if __name__ == "__main__":
    main()
