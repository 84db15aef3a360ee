#!/usr/bin/env python3
"""A result the ranking server verifies by re-playing its key log, on the real game and server.

Starts sorakey-server on a port of its own behind a small recording proxy, and the game
with the net ranking on and that proxy as its ranking server. Types APPLY as a person
does, through xdotool: a pause to read each new sentence, then keys at uneven intervals
drawn from a seeded log-normal law. Then checks that:
- the game's key log was re-played and the result verified: the ranking, which shows
  verified results by default, lists it marked 検証済み;
- the same fourteen fields sent by hand under another name are stored unverified: not in
  the default ranking, in the ranking of every result;
- the game's own request with every key time halved is held or refused.

Run under xvfb-run (ctest does): python3 verified_result.py <program folder> <sorakey-server>
"""

import base64
import http.server
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from play_through import TIMEOUT, course_guides, key, varint, wait_for_window, xdotool  # noqa: E402

SERVER_PORT = 18771
PROXY_PORT = 18772
NAME = "kenshou"


class RecordingProxy(http.server.BaseHTTPRequestHandler):
    """Forwards every request to the server; keeps the bodies of the key-log requests."""

    posts = []
    registrations = []

    def forward(self, body=None):
        request = urllib.request.Request(f"http://127.0.0.1:{SERVER_PORT}{self.path}", data=body,
                                         method=self.command)
        if body is not None:
            request.add_header("Content-Type", self.headers.get("Content-Type", "application/json"))
            RecordingProxy.posts.append((self.path, body))
        try:
            answer = urllib.request.urlopen(request, timeout=10)
            status, data, headers = answer.status, answer.read(), answer.headers
        except urllib.error.HTTPError as error:
            status, data, headers = error.code, error.read(), error.headers
        self.send_response(status)
        self.send_header("Content-Type", headers.get("Content-Type", "text/html"))
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        if self.path.startswith("/cgi-bin/senddata/senddata.cgi?"):
            RecordingProxy.registrations.append(self.path)
        self.forward()

    def do_POST(self):
        self.forward(self.rfile.read(int(self.headers.get("Content-Length", "0"))))

    def log_message(self, *args):
        pass


def get(path):
    # The game's answer page is Shift-JIS; the others UTF-8. Only ASCII is looked for.
    return urllib.request.urlopen(f"http://127.0.0.1:{SERVER_PORT}{path}", timeout=5).read().decode(errors="replace")


def post(path, body):
    request = urllib.request.Request(f"http://127.0.0.1:{SERVER_PORT}{path}", data=body, method="POST")
    request.add_header("Content-Type", "application/json")
    try:
        answer = urllib.request.urlopen(request, timeout=5)
        return answer.status, answer.read().decode()
    except urllib.error.HTTPError as error:
        return error.code, error.read().decode()


def type_like_a_person(guides, seed=7):
    """Each sentence after a pause to read it; keys at uneven, person-like intervals."""
    rng = random.Random(seed)
    for guide in guides:
        time.sleep(rng.uniform(0.7, 1.1))
        for c in guide:
            xdotool("type", "--delay", "0", c)
            time.sleep(min(0.6, max(0.07, rng.lognormvariate(-2.3, 0.35))))


def write_varint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def halved(encoded):
    """The key log with every delay halved, in the documented layout: a version byte,
    then a zlib stream of records, each a tag byte (a printable key, 0 an escaped key with
    its code, 1 GO!!, 2 a sentence) with varints, the last of them the delay."""
    events = zlib.decompress(encoded[1:])
    out = bytearray()
    at = 0
    while at < len(events):
        tag = events[at]
        at += 1
        out.append(tag)
        if tag == 0:
            code, at = varint(events, at)
            out += write_varint(code)
        delay, at = varint(events, at)
        out += write_varint(delay // 2)
    return encoded[:1] + zlib.compress(bytes(out))


def main():
    source, server_program = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="sorakey-verified-")
    program = os.path.join(work, "sorakey")
    shutil.copytree(source, program, ignore=shutil.ignore_patterns("setting.ini", "Score.htm", "history.db*"))
    with open(os.path.join(program, "setting.ini"), "wb") as f:
        f.write(("[Setting]\r\nzi=0\r\nti=0\r\ntu=0\r\nsi=0\r\nfu=0\r\nsya=0\r\nzya=0\r\ntya=0\r\nla=0\r\n"
                 f"InputView=1\r\nNetRanking=1\r\nusername={NAME}\r\n"
                 f"RankingServer=http://127.0.0.1:{PROXY_PORT}\r\n").encode("cp932"))

    server_log = os.path.join(work, "server.log")
    server = subprocess.Popen([server_program, "--port", str(SERVER_PORT), "--db", os.path.join(work, "ranking.db"),
                               "--rate-limit", "0"], stderr=open(server_log, "w"))
    proxy = http.server.ThreadingHTTPServer(("127.0.0.1", PROXY_PORT), RecordingProxy)
    threading.Thread(target=proxy.serve_forever, daemon=True).start()
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", QT_QPA_PLATFORM="xcb")
    game = None
    try:
        deadline = time.monotonic() + TIMEOUT
        while True:
            try:
                get("/")
                break
            except OSError:
                assert time.monotonic() < deadline, open(server_log).read()
                time.sleep(0.1)
        game = subprocess.Popen([os.path.join(program, "sorakey")], cwd=work, env=env)
        wait_for_window("Sorakey Menu")
        time.sleep(0.5)
        key("Tab", "Tab", "space")  # APPLY
        wait_for_window("Sorakey")
        key("Return")  # Start
        wait_for_window("Sorakey - 1/[0-9]+")
        type_like_a_person(course_guides(program, "apply"))
        wait_for_window("成績")
        wait_for_window("コメントの入力")  # a first result is a new best
        xdotool("type", "--delay", "50", "e2e")
        key("Return")
        wait_for_window("コメントの入力", gone=True)
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline and not RecordingProxy.posts:
            time.sleep(0.1)
        time.sleep(0.5)
        key("Return")  # 確認
        wait_for_window("Sorakey Menu")
        time.sleep(0.3)
        key("Escape")  # leaves the game
        game.wait(timeout=TIMEOUT)

        log = open(server_log).read()
        print(log[-1500:])
        assert " POST /api/v2/results 200 " in log, log[-3000:]
        ranking = get("/ranking?course=apply")
        assert f"/player?name={NAME}" in ranking and "verified" in ranking, ranking[:3000]

        # The fourteen fields alone, under another name: unverified.
        assert len(RecordingProxy.registrations) == 1, RecordingProxy.registrations
        get(RecordingProxy.registrations[0].replace(f"Name={NAME}", "Name=copycat"))
        assert "copycat" not in get("/ranking?course=apply")
        assert "copycat" in get("/ranking?course=apply&all=1")

        # The game's own key log with every time halved: held or refused.
        assert len(RecordingProxy.posts) == 1, RecordingProxy.posts
        body = json.loads(RecordingProxy.posts[0][1])
        body["values"]["Name"] = "forger"
        body["keyLog"] = base64.b64encode(halved(base64.b64decode(body["keyLog"]))).decode()
        status, answer = post("/api/v2/results", json.dumps(body).encode())
        print("halved key log:", status)
        assert status == 400 or "保留" in get("/player?name=forger"), (status, answer[:500])
        assert "forger" not in get("/ranking?course=apply&all=1")
    finally:
        if game and game.poll() is None:
            game.kill()
        proxy.shutdown()
        server.terminate()
        server.wait(timeout=TIMEOUT)
    shutil.rmtree(work)
    print("verified by its re-play")


if __name__ == "__main__":
    main()
