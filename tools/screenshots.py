#!/usr/bin/env python3
"""The screenshots of the README's play and result screens, taken from the real program.

Copies the program folder to a temporary folder with a setting.ini of its own, starts the
ranking server for the runs that register, drives the game with xdotool in a virtual X
display and saves each window with ImageMagick's import, at the scale QT_SCALE_FACTOR
gives (run it once with 1 and once with 2).

  xvfb-run -a -s "-screen 0 1600x1200x24" python3 tools/screenshots.py build/sorakey \\
      build/server/sorakey-server docs/screens 1
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from play_through import PORT, course_keys, key, wait_for_server, wait_for_window, xdotool  # noqa: E402

# A sentence of a player's own file, too long for one line.
LONG_FILE = (
    "朝早く駅前の小さな喫茶店で温かいコーヒーを飲みながら、今日一日の予定を手帳に書き出していると、"
    "窓の外を通勤の人たちが急ぎ足で通り過ぎていき、やがて静かな雨が降り始めた。,"
    "asahayakuekimaenotiisanakissatendeatatakaiko-hi-wonominagarakyouitinitinoyoteiwotetyounikakidasiteiruto"
    "madonosotowotuukinnnohitotatigaisogiasidetoorisugiteikiyagatesizukanaamegahurihazimeta\r\n"
    "猫が好き。,nekogasuki\r\n終わり\r\n"
)


def settings(net_ranking):
    return ("[Setting]\r\nzi=0\r\nti=0\r\ntu=0\r\nsi=0\r\nfu=0\r\nsya=0\r\nzya=0\r\ntya=0\r\nla=0\r\n"
            f"InputView=1\r\nNetRanking={net_ranking}\r\nusername=そら\r\n").encode("cp932")


class Game:
    def __init__(self, source, work, name, net_ranking):
        self.program = os.path.join(work, name)
        shutil.copytree(source, self.program, ignore=shutil.ignore_patterns("setting.ini", "Score.htm", "history.db*"))
        with open(os.path.join(self.program, "setting.ini"), "wb") as f:
            f.write(settings(net_ranking))
        env = dict(os.environ, SDL_AUDIODRIVER="dummy", QT_QPA_PLATFORM="xcb")
        self.process = subprocess.Popen([os.path.join(self.program, "sorakey")], cwd=work, env=env)
        wait_for_window("Sorakey Menu")
        time.sleep(0.5)

    def close(self):
        """Leaves by EXIT from the menu when it is up; kills the game otherwise."""
        try:
            if self.process.poll() is None:
                wait_for_window("Sorakey Menu")
                time.sleep(0.3)
                key(*["Tab"] * 8)  # EXIT
                key("space")
                self.process.wait(timeout=10)
        except (AssertionError, subprocess.TimeoutExpired):
            pass
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def save(window, path):
    subprocess.run(["import", "-window", window, path], check=True)
    print("saved", path)


def main():
    source, server_program, out, scale = sys.argv[1:5]
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="sorakey-shots-")
    long_file = os.path.join(work, "long.txt")
    with open(long_file, "wb") as f:
        f.write(LONG_FILE.encode("cp932"))
    shot = lambda window, name: save(window, os.path.join(out, f"{name}-scale{scale}.png"))  # noqa: E731

    # A short sentence: the count-down with an early key, then typing with misses.
    game = Game(source, work, "short", 0)
    try:
        key("Return")  # NORMAL
        window = wait_for_window("Sorakey")[0]
        key("Return")  # Start
        time.sleep(1.2)
        xdotool("type", "q")
        time.sleep(0.3)
        shot(window, "play-countdown")
        wait_for_window("Sorakey - 1/[0-9]+")
        guide = course_keys(game.program)
        xdotool("type", "--delay", "80", guide[:14])
        xdotool("type", "q")
        xdotool("type", "x")
        shot(window, "play-typing")
        key("Escape")
        wait_for_window("Sorakey Menu")
    finally:
        game.close()

    # A player's own file with a sentence too long for one line, in a larger window.
    game = Game(source, work, "long", 0)
    try:
        key(*["Tab"] * 4)  # FILE
        key("space")
        time.sleep(1.5)
        xdotool("type", "--delay", "20", long_file)
        key("Return")
        window = wait_for_window("Sorakey")[0]
        key("Return")
        wait_for_window("Sorakey - 1/[0-9]+")
        xdotool("type", "--delay", "60", "asahayakuekimaenotiisanakissatendeatatakaiko-hi-wonominagara")
        time.sleep(0.5)
        shot(window, "play-long")
        xdotool("windowsize", window, "1100", "420")
        time.sleep(0.8)
        shot(window, "play-larger")
        key("Escape")
        wait_for_window("Sorakey Menu")
    finally:
        game.close()

    # The menu and the settings dialog with its switches.
    game = Game(source, work, "settings", 0)
    try:
        shot(wait_for_window("Sorakey Menu")[0], "menu")
        key(*["Tab"] * 7)  # SETTING
        key("space")
        shot(wait_for_window("キー入力設定")[0], "settings")
        key("Escape")
        wait_for_window("キー入力設定", gone=True)
    finally:
        game.close()

    # A whole course, registered with the ranking server, then again without the ranking.
    server_log = os.path.join(work, "server.log")
    server = subprocess.Popen([server_program, "--port", str(PORT), "--db", os.path.join(work, "ranking.db"),
                               "--rate-limit", "0"], stderr=open(server_log, "w"))
    try:
        wait_for_server(server_log)
        for net_ranking in (1, 0):
            game = Game(source, work, f"result{net_ranking}", net_ranking)
            try:
                key(*["Tab"] * 2)  # APPLY
                key("space")
                wait_for_window("Sorakey")
                key("Return")
                wait_for_window("Sorakey - 1/[0-9]+")
                xdotool("type", "--delay", "120", "QQQ" + course_keys(game.program, "apply"))
                result = wait_for_window("成績")[0]
                if net_ranking:
                    wait_for_window("コメントの入力")
                    xdotool("type", "--delay", "50", "hello")
                    key("Return")
                    wait_for_window("コメントの入力", gone=True)
                time.sleep(2.0)
                shot(result, f"result-ranking{net_ranking}")
                key("Return")
                wait_for_window("成績", gone=True)
                wait_for_window("Sorakey Menu")
            finally:
                game.close()
    finally:
        server.terminate()
        server.wait(timeout=30)
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
