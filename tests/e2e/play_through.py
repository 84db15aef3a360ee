#!/usr/bin/env python3
"""A new player's first game, played on the real program in a virtual X display.

Copies the program folder without setting.ini to a temporary folder, starts the ranking
server sorakey-server with a database of its own at the game's default address, and
drives the game with xdotool: the welcome, OK in the settings dialog, NORMAL, the whole
course typed from its romaji, OK on the comment prompt and on the result, then EXIT.
Checks the settings file the game wrote, the registration as it travelled, that the
server's ranking page lists the result, and the key log that followed the registration:
taken by a server that knows its path, kept in history.db by the game otherwise.

Run under xvfb-run (ctest does): python3 play_through.py <program folder> <sorakey-server>
"""

import base64
import json
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import urllib.request
import zlib

PORT = 8765  # the game's default ranking server
# About 16 keys a second (xdotool types a key in about half its delay): the server
# refuses results faster than 20, which no player types.
KEY_DELAY_MS = 120
# Wrong keys typed first: ten points off each keeps the points of a fast machine within
# what the check code can carry.
WRONG_KEYS = "Q" * 60
TIMEOUT = 30


def wait_for_server(log):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        try:
            urllib.request.urlopen(f"http://127.0.0.1:{PORT}/", timeout=1).read()
            return
        except OSError:
            time.sleep(0.1)
    raise AssertionError("the ranking server did not start:\n" + open(log).read())


def registrations(log):
    """The registration request lines of the server's log."""
    return [line for line in open(log).read().splitlines() if "/cgi-bin/senddata/senddata.cgi?" in line]


def key_log_posts(log):
    """The server's log lines of the key logs the game sent after its registration."""
    return [line for line in open(log).read().splitlines() if " POST /api/v2/results " in line]


def varint(data, at):
    """The unsigned LEB128 number at data[at], and the place after it."""
    value, shift = 0, 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def key_log_keys(encoded):
    """The key codes of a key log, read by its documented layout: a version byte, then a
    zlib stream of records, each a tag byte (a printable key, 0 an escaped key with its
    code, 1 "GO!!", 2 a sentence) and varints."""
    assert encoded[0] == 1, encoded[:4]
    events = zlib.decompress(encoded[1:])
    at = 0
    keys = []
    while at < len(events):
        tag = events[at]
        at += 1
        if tag == 0:
            code, at = varint(events, at)
            keys.append(code)
        elif 0x20 <= tag <= 0x7E:
            keys.append(tag)
        else:
            assert tag in (1, 2), tag
        _, at = varint(events, at)  # the delay
    return keys


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.split()


def wait_for_window(title, gone=False, timeout=TIMEOUT):
    """Waits until a visible window has exactly this title (or none has)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = xdotool("search", "--onlyvisible", "--name", "^" + title + "$")
        if bool(found) != gone:
            return found
        time.sleep(0.1)
    raise AssertionError(f"window {title!r} {'still there' if gone else 'never came'}")


def key(*names):
    xdotool("key", "--delay", "100", *names)


def course_guides(program, course="normal"):
    """The romaji guide of each sentence of a built-in course, as its file has them."""
    text = open(os.path.join(program, "data", course + ".txt"), "rb").read().decode("cp932")
    rows = [line.split(",") for line in text.split("\r\n")]
    return [fields[1] for fields in rows if len(fields) == 2 and fields[0] != "終わり"]


def course_keys(program, course="normal"):
    return "".join(course_guides(program, course))


def main():
    source, server_program = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="sorakey-e2e-")
    program = os.path.join(work, "sorakey")
    shutil.copytree(source, program, ignore=shutil.ignore_patterns("setting.ini", "Score.htm"))

    server_log = os.path.join(work, "server.log")
    server = subprocess.Popen(
        [server_program, "--port", str(PORT), "--db", os.path.join(work, "ranking.db"), "--rate-limit", "0"],
        stderr=open(server_log, "w"))
    wait_for_server(server_log)

    env = dict(os.environ, SDL_AUDIODRIVER="dummy", QT_QPA_PLATFORM="xcb")
    game = subprocess.Popen([os.path.join(program, "sorakey")], cwd=work, env=env)
    try:
        wait_for_window("Sorakey")  # the welcome
        key("Return")
        wait_for_window("キー入力設定")
        key("Return")  # OK: the defaults are saved
        wait_for_window("Sorakey Menu")
        time.sleep(0.5)
        key("Return")  # NORMAL has the focus
        wait_for_window("Sorakey")  # the play screen
        key("Return")  # Start
        # The first sentence check names the first sentence in the title, a tenth of a
        # second after GO!!; a key before GO!! would count as wrong, however busy the machine.
        wait_for_window("Sorakey - 1/[0-9]+")
        xdotool("type", "--delay", str(KEY_DELAY_MS), WRONG_KEYS + course_keys(program))
        wait_for_window("成績")
        wait_for_window("コメントの入力")  # a first result is a new best
        xdotool("type", "--delay", "50", "e2e")
        key("Return")
        wait_for_window("コメントの入力", gone=True)
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline and not registrations(server_log):
            time.sleep(0.1)
        time.sleep(0.5)
        key("Return")  # 確認
        wait_for_window("成績", gone=True)
        wait_for_window("Sorakey Menu")
        time.sleep(0.3)
        key(*["Tab"] * 8)  # to EXIT
        key("space")
        game.wait(timeout=TIMEOUT)
        ranking = urllib.request.urlopen(f"http://127.0.0.1:{PORT}/ranking?course=normal&all=1", timeout=5).read().decode()
        player = urllib.request.urlopen(f"http://127.0.0.1:{PORT}/player?name=guest", timeout=5).read().decode()
    finally:
        if game.poll() is None:
            game.kill()
        server.terminate()
        server.wait(timeout=TIMEOUT)

    settings = open(os.path.join(program, "setting.ini"), "rb").read()
    print(settings.decode("cp932"))
    for line in (b"zi=0", b"zya=0", b"la=0", b"InputView=1", b"NetRanking=1", b"username=guest"):
        assert b"\r\n" + line + b"\r\n" in settings, f"{line!r} missing from setting.ini"
    best = [l for l in settings.split(b"\r\n") if l.startswith(b"NormalHiScore=")]
    assert best and int(best[0].split(b"=")[1]) > 0, "no personal best stored"

    # The server took the registration (it checks every field and the check code) and
    # lists it: on the course's ranking with the points of the new best, and on the
    # player's page with the comment typed at the prompt.
    logged = registrations(server_log)
    assert len(logged) == 1 and " 200 " in logged[0], logged
    assert game.returncode == 0, game.returncode
    assert server.returncode == 0, server.returncode
    points = int(best[0].split(b"=")[1])
    assert re.search(r"\bguest\b", ranking), ranking[:2000]
    shown = [float(n) for n in re.findall(r"-?\d+(?:\.\d+)?", ranking)]
    assert any(abs(n - points) <= 0.5 for n in shown), (points, ranking[:3000])
    assert "e2e" in player and "guest" in player, player[:2000]
    assert open(os.path.join(program, "Score.htm"), "rb").read(), "no answer saved"

    # The key log followed the registration. A server of before the key logs does not
    # take it (413 or 404), and the game keeps the log, as the best of the course, in its
    # history; one that takes it (2xx) leaves nothing to keep.
    posts = key_log_posts(server_log)
    assert len(posts) == 1, posts
    status = int(posts[0].split(" POST /api/v2/results ")[1].split()[0])
    history = sqlite3.connect(os.path.join(program, "history.db"))
    kept = history.execute("SELECT course, file_crc, points, request FROM best_key_logs").fetchall()
    history.close()
    if not 200 <= status < 300 and status != 400:
        assert len(kept) == 1, kept
        course, crc, kept_points, request = kept[0]
        body = json.loads(request)
        values = body["values"]
        assert course == "normal" and values["Cource"] == "normal" and values["HiScore"] == "1", values
        assert values["Name"] == "guest" and values["Comment"] == "e2e", values
        normal = open(os.path.join(program, "data", "normal.txt"), "rb").read()
        assert crc == zlib.crc32(normal) and body["fileCrc"] == "%08X" % crc, (crc, body["fileCrc"])
        assert abs(kept_points - points) <= 0.5, (kept_points, points)
        keys = key_log_keys(base64.b64decode(body["keyLog"]))
        assert len(keys) == int(values["AllType"]), (len(keys), values["AllType"])
        assert bytes(keys).decode() == WRONG_KEYS + course_keys(program)
    else:
        assert not kept, (status, kept)
    shutil.rmtree(work)
    print("played through")


if __name__ == "__main__":
    main()
