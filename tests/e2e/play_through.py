#!/usr/bin/env python3
"""A new player's first game, played on the real program in a virtual X display.

Copies the program folder without setting.ini to a temporary folder, starts a ranking
server on the loopback interface at the game's default address, and drives the game
with xdotool: the welcome, OK in the settings dialog, NORMAL, the whole course typed
from its romaji, OK on the comment prompt and on the result, then EXIT. Checks the
settings file the game wrote and the registration the server received.

Run under xvfb-run (ctest does): python3 play_through.py <program folder>
"""

import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

PORT = 8765  # the game's default ranking server
KEY_DELAY_MS = 30
# Wrong keys typed first: ten points off each keeps the points of a fast machine within
# what the check code can carry.
WRONG_KEYS = "Q" * 60
TIMEOUT = 30


class Recorder(http.server.BaseHTTPRequestHandler):
    requests = []

    def do_GET(self):
        Recorder.requests.append(self.path)
        body = "<html><body>ok</body></html>".encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.split()


def wait_for_window(title, gone=False):
    """Waits until a visible window has exactly this title (or none has)."""
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        found = xdotool("search", "--onlyvisible", "--name", "^" + title + "$")
        if bool(found) != gone:
            return found
        time.sleep(0.1)
    raise AssertionError(f"window {title!r} {'still there' if gone else 'never came'}")


def key(*names):
    xdotool("key", "--delay", "100", *names)


def course_keys(program):
    text = open(os.path.join(program, "data", "normal.txt"), "rb").read().decode("cp932")
    keys = ""
    for line in text.split("\r\n"):
        fields = line.split(",")
        if len(fields) == 2 and fields[0] != "終わり":
            keys += fields[1]
    return keys


def main():
    source = sys.argv[1]
    work = tempfile.mkdtemp(prefix="sorakey-e2e-")
    program = os.path.join(work, "sorakey")
    shutil.copytree(source, program, ignore=shutil.ignore_patterns("setting.ini", "Score.htm"))

    server = http.server.ThreadingHTTPServer(("127.0.0.1", PORT), Recorder)
    threading.Thread(target=server.serve_forever, daemon=True).start()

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
        time.sleep(2.5)  # "Ready!?", then the first sentence
        xdotool("type", "--delay", str(KEY_DELAY_MS), WRONG_KEYS + course_keys(program))
        wait_for_window("成績")
        wait_for_window("コメントの入力")  # a first result is a new best
        xdotool("type", "--delay", "50", "e2e")
        key("Return")
        wait_for_window("コメントの入力", gone=True)
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline and not Recorder.requests:
            time.sleep(0.1)
        time.sleep(0.5)
        key("Return")  # 確認
        wait_for_window("成績", gone=True)
        wait_for_window("Sorakey Menu")
        time.sleep(0.3)
        key(*["Tab"] * 8)  # to EXIT
        key("space")
        game.wait(timeout=TIMEOUT)
    finally:
        if game.poll() is None:
            game.kill()
        server.shutdown()

    settings = open(os.path.join(program, "setting.ini"), "rb").read()
    print(settings.decode("cp932"))
    for line in (b"zi=0", b"zya=0", b"la=0", b"InputView=1", b"NetRanking=1", b"username=guest"):
        assert b"\r\n" + line + b"\r\n" in settings, f"{line!r} missing from setting.ini"
    best = [l for l in settings.split(b"\r\n") if l.startswith(b"NormalHiScore=")]
    assert best and int(best[0].split(b"=")[1]) > 0, "no personal best stored"

    assert len(Recorder.requests) == 1, Recorder.requests
    request = Recorder.requests[0]
    print(request)
    path, _, query = request.partition("?")
    assert path == "/cgi-bin/senddata/senddata.cgi", path
    fields = query.split("&")
    keys = [f.split("=")[0] for f in fields]
    assert keys == ["Name", "Cource", "AllType", "TrueType", "DiffType", "Parcent", "Speed", "Time", "Point",
                    "Password", "Comment", "HiScore", "TimeChk", "Version"], keys
    values = dict(f.split("=", 1) for f in fields)
    assert values["Name"] == "guest" and values["Cource"] == "normal", values
    keys_typed = len(WRONG_KEYS) + len(course_keys(program))
    assert values["AllType"] == str(keys_typed) and values["DiffType"] == str(len(WRONG_KEYS)), values
    assert values["HiScore"] == "1" and values["Comment"] == "e2e", values
    assert values["Version"] == "1.5.0", values
    assert int(best[0].split(b"=")[1]) == round(float(values["Point"])), (best, values["Point"])
    assert game.returncode == 0, game.returncode
    assert open(os.path.join(program, "Score.htm"), "rb").read().startswith(b"<html>")
    shutil.rmtree(work)
    print("played through")


if __name__ == "__main__":
    main()
