#!/usr/bin/env python3
"""The ranking server's pages in a real browser: headless Chromium through chromedriver.

Starts sorakey-server on a free loopback port with a fresh SQLite database, registers a
few courses with the game's own requests (made by sorakey_sample_result, which evaluates
them with the core library), and checks in the browser that the ranking, a player's page
and the manual form show them; fills and submits the manual form with the values of a
result screen, and finds the entry on the ranking. On a second server, sends a course typed
through the game's course run with its key log (made by sorakey_sample_verified) and opens
its replay page from the ranking. Saves screenshots of the pages at a
desktop and a phone width to $SORAKEY_SHOTS_DIR (default /tmp/browser-shots).

Needs the Debian packages chromium, chromium-driver and python3-selenium.

    python3 browser_test.py <sorakey-server> <sorakey_sample_result> <sorakey_sample_verified>
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest
import urllib.error
import urllib.parse
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.common.exceptions import StaleElementReferenceException, WebDriverException
from selenium.webdriver.support.ui import Select, WebDriverWait

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
WAIT_SECONDS = 30
SHOTS_DIR = os.environ.get("SORAKEY_SHOTS_DIR", "/tmp/browser-shots")
DESKTOP = (1280, 800)
PHONE = (390, 844)
MAX_SHOT_HEIGHT = 4000

SERVER_PROGRAM = ""
SAMPLE_PROGRAM = ""
VERIFIED_PROGRAM = ""

# Registered by the game's requests before the pages are looked at: nickname, course,
# all keys, wrong keys, time in hundredths, comment, and whether it was a new personal best.
# Each takes as many keys as its course's text can be typed in.
GAME_COURSES = [
    ("そら", "normal", 950, 3, 9500, "はじめまして", True),
    ("A&B", "normal", 900, 4, 18000, "よろしく", True),
    ("kumo", "normal", 900, 8, 18000, "", True),
    ("そら", "normal", 900, 8, 22500, "二回目", False),
    ("そら", "mania", 1400, 5, 23000, "マニアも", True),
]
# Typed into the manual form in the browser.
FORM_COURSE = ("ほし", "special", 1200, 2, 30000, "手で入力", True)


def sample(nickname, course, all_type, diff_type, time, comment, new_best):
    """The game's request and result-screen values for the course, from the core library."""
    best = [] if new_best else ["--not-best"]
    out = subprocess.run([SAMPLE_PROGRAM, *best, nickname, course, str(all_type), str(diff_type), str(time), comment],
                         check=True, capture_output=True)
    return json.loads(out.stdout.decode("utf-8"))


class RunningServer:
    """sorakey-server on a free loopback port with a database in a temporary folder."""

    def __init__(self, folder):
        self.process = subprocess.Popen(
            [SERVER_PROGRAM, "--listen", "127.0.0.1", "--port", "0", "--db", os.path.join(folder, "ranking.db")],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        said = b""
        while True:
            line = self.process.stderr.readline()
            if not line:
                raise AssertionError("sorakey-server never listened: " + said.decode(errors="replace"))
            said += line
            match = re.search(rb"listening on http://127\.0\.0\.1:(\d+)/", line)
            if match:
                self.base = "http://127.0.0.1:" + match.group(1).decode()
                break
        # The rest of the log is read on, so that the pipe never fills.
        self.pump = threading.Thread(target=self.process.stderr.read, daemon=True)
        self.pump.start()

    def post_json(self, target, body):
        """Status and body of a POST of the JSON body to target."""
        request = urllib.request.Request(self.base + target, data=body, method="POST",
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=WAIT_SECONDS) as answer:
                return answer.status, answer.read()
        except urllib.error.HTTPError as error:
            return error.code, error.read()

    def get(self, target):
        """Status and body of a GET of target, which travels as written."""
        try:
            with urllib.request.urlopen(self.base + target, timeout=WAIT_SECONDS) as answer:
                return answer.status, answer.read()
        except urllib.error.HTTPError as error:
            return error.code, error.read()

    def stop(self):
        self.process.terminate()
        code = self.process.wait(timeout=WAIT_SECONDS)
        self.pump.join(timeout=WAIT_SECONDS)
        return code


def chromium(user_data):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--disable-dev-shm-usage", "--lang=ja",
                     f"--window-size={DESKTOP[0]},{DESKTOP[1]}"):
        options.add_argument(argument)
    options.add_argument("--user-data-dir=" + user_data)
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    driver.set_page_load_timeout(WAIT_SECONDS)
    return driver


def is_stale(element):
    """Whether the element's page has gone. While the next page replaces it, chromedriver
    may answer with "does not belong to the document" instead of a stale reference."""
    try:
        element.is_enabled()
        return False
    except StaleElementReferenceException:
        return True
    except WebDriverException as error:
        if "does not belong to the document" in str(error):
            return True
        raise


class BrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="sorakey-browser-")
        cls.server = RunningServer(cls.folder)
        cls.registered = []
        for course in GAME_COURSES:
            s = sample(*course)
            status, body = cls.server.get(s["target"])
            answer = body.decode("shift_jis")
            if status != 200 or "正常に登録されました" not in answer:
                raise AssertionError(f"registration of {course} refused: {status} {answer}")
            cls.registered.append(s)
        cls.driver = chromium(os.path.join(cls.folder, "chromium"))

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        code = cls.server.stop()
        shutil.rmtree(cls.folder, ignore_errors=True)
        if code != 0:
            raise AssertionError(f"sorakey-server exited with {code} on SIGTERM")

    def open(self, target):
        self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        self.driver.get(self.server.base + target)

    def follow(self, element):
        """Clicks the link or button and waits until the page it leads to has loaded."""
        element.click()
        WebDriverWait(self.driver, WAIT_SECONDS).until(lambda _: is_stale(element))
        WebDriverWait(self.driver, WAIT_SECONDS).until(
            lambda d: d.execute_script("return document.readyState") == "complete")

    def text(self, css):
        return self.driver.find_element(By.CSS_SELECTOR, css).text

    def rows(self, course):
        """The cells' texts of each row of the course's table on the page."""
        return [[cell.text for cell in row.find_elements(By.TAG_NAME, "td")]
                for row in self.driver.find_elements(By.CSS_SELECTOR, f"section#{course} tbody tr")]

    def best_of_each(self, course):
        """The registered samples of the course, each nickname's best, highest points first."""
        best = {}
        for s in self.registered:
            form = s["form"]
            if form["Cource"] == course:
                if form["Name"] not in best or float(form["Point"]) > float(best[form["Name"]]["Point"]):
                    best[form["Name"]] = form
        return sorted(best.values(), key=lambda form: -float(form["Point"]))

    def test_ranking_lists_each_nicknames_best_in_order(self):
        self.open("/ranking?all=1")
        self.assertEqual(self.text("h1"), "ネットランキング")
        headings = [h.text for h in self.driver.find_elements(By.CSS_SELECTOR, "section h2")]
        for heading in ("ノーマル", "スペシャル", "アプライ", "マニア", "ファイル"):
            self.assertIn(heading, headings)

        expected = self.best_of_each("normal")
        rows = self.rows("normal")
        self.assertEqual([row[1] for row in rows], [form["Name"] for form in expected])
        self.assertEqual([row[0] for row in rows], [str(place) for place in range(1, len(expected) + 1)])
        self.assertEqual([row[2] for row in rows], [form["Point"] for form in expected])
        self.assertEqual(rows[0][6], "はじめまして")
        self.assertIn("まだ登録がありません", self.text("section#apply"))

        # The link of "A&B" leads to A&B's page.
        self.follow(self.driver.find_element(By.LINK_TEXT, "A&B"))
        self.assertIn("/player?name=A%26B", self.driver.current_url)
        self.assertEqual(self.text("h1"), "A&B さんの記録")

    def test_one_course_ranking_shows_only_that_course(self):
        self.open("/ranking?course=mania&all=1")
        self.assertEqual(self.text("h1"), "ネットランキング：マニア")
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, "section#normal")), 0)
        self.assertEqual([row[1] for row in self.rows("mania")], ["そら"])
        current = self.driver.find_element(By.CSS_SELECTOR, "nav.tabs a[aria-current='page']")
        self.assertEqual(current.text, "マニア")

    def test_player_page_has_a_chart_and_a_table_per_course(self):
        self.open("/player?name=" + urllib.parse.quote("そら"))
        self.assertEqual(self.text("h1"), "そら さんの記録")
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, "section#normal tbody tr")), 2)
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, "section#mania tbody tr")), 1)
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, "section svg")), 2)
        # Newest first: the second normal course leads its table; only the first was a new best.
        normal = self.rows("normal")
        self.assertEqual([row[-2] for row in normal], ["二回目", "はじめまして"])
        # Sent by the fourteen-field request: unverified.
        self.assertEqual([row[-1] for row in normal], ["未検証", "未検証"])
        self.assertEqual([row[1].startswith("★") for row in normal], [False, True])
        chart = self.driver.find_element(By.CSS_SELECTOR, "section#normal svg")
        self.assertGreater(chart.size["width"], 100)
        self.assertGreater(chart.size["height"], 50)

    def fill_form(self, result, password=None):
        form = result["form"]
        for key, value in form.items():
            if key == "Cource":
                Select(self.driver.find_element(By.ID, "f-Cource")).select_by_value(value)
                continue
            field = self.driver.find_element(By.ID, "f-" + key)
            field.clear()
            field.send_keys(password if key == "Password" and password else value)
        if result["newBest"]:
            # The words beside the box tick it too.
            self.driver.find_element(By.CSS_SELECTOR, "label.note[for=f-HiScore]").click()
        self.assertEqual(self.driver.find_element(By.ID, "f-HiScore").is_selected(), result["newBest"])
        self.follow(self.driver.find_element(By.CSS_SELECTOR, "form button[type=submit]"))

    def test_manual_form_registers_a_result_screens_values(self):
        result = sample(*FORM_COURSE)
        form = result["form"]
        self.open("/regist")
        self.assertEqual(self.text("h1"), "手動登録")
        self.fill_form(result)
        self.assertEqual(self.text("h1"), "登録しました")
        self.assertIn("スペシャルコースのランキングで 1 位です。", self.text("section.ok"))

        self.follow(self.driver.find_element(By.LINK_TEXT, "スペシャルのランキングを見る"))
        self.assertIn("/ranking?course=special&all=1", self.driver.current_url)
        rows = self.rows("special")
        self.assertEqual(len(rows), 1)
        self.assertEqual(rows[0][1], "ほし")
        self.assertEqual(rows[0][2], form["Point"])
        self.assertEqual(rows[0][6], "手で入力")

        # Registered as a new personal best, as ticked.
        self.follow(self.driver.find_element(By.LINK_TEXT, "ほし"))
        self.assertEqual(self.text("h1"), "ほし さんの記録")
        self.assertEqual(self.rows("special")[0][1], "★ " + form["Point"])

    def test_manual_form_refuses_a_forged_code_and_keeps_the_values(self):
        self.open("/regist")
        self.fill_form(sample("にせ", "apply", 850, 4, 17000, "", False), password="AAAAAAAA")
        self.assertEqual(self.text("section.ng h2"), "登録できませんでした")
        self.assertEqual(self.driver.find_element(By.ID, "f-Name").get_attribute("value"), "にせ")
        self.assertEqual(self.driver.find_element(By.ID, "f-Password").get_attribute("value"), "AAAAAAAA")
        self.open("/ranking?course=apply&all=1")
        self.assertEqual(self.rows("apply"), [])

    def screenshot(self, target, name, size):
        """Loads target at the width, saves the whole page and says whether it is wider than the screen."""
        self.open(target)
        width, height = size
        metrics = {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": width < 600}
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)
        self.driver.refresh()
        overflow = self.driver.execute_script(
            "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
        full = self.driver.execute_script("return document.documentElement.scrollHeight")
        metrics["height"] = max(height, min(full, MAX_SHOT_HEIGHT))
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)
        os.makedirs(SHOTS_DIR, exist_ok=True)
        self.assertTrue(self.driver.save_screenshot(os.path.join(SHOTS_DIR, f"{name}-{width}.png")))
        return overflow

    def test_pages_fit_a_desktop_and_a_phone(self):
        pages = [("/ranking", "ranking"), ("/player?name=" + urllib.parse.quote("そら"), "player"),
                 ("/regist", "regist"), ("/", "home")]
        for target, name in pages:
            for size in (DESKTOP, PHONE):
                with self.subTest(page=name, width=size[0]):
                    # Wide tables scroll in their own box; the page itself never scrolls sideways.
                    self.assertLessEqual(self.screenshot(target, name, size), 0)


class ReplayBrowserTest(unittest.TestCase):
    """The replay page of a verified result, on a server of its own."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="sorakey-replay-")
        cls.server = RunningServer(cls.folder)
        body = subprocess.run([VERIFIED_PROGRAM, "くも", "apply", "9"], check=True, capture_output=True).stdout
        status, answer = cls.server.post_json("/api/v2/results", body)
        verdict = json.loads(answer.decode("utf-8"))
        if status != 200 or verdict.get("verdict") != "verified":
            raise AssertionError(f"the typed course was not verified: {status} {verdict}")
        cls.driver = chromium(os.path.join(cls.folder, "chromium"))

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        code = cls.server.stop()
        shutil.rmtree(cls.folder, ignore_errors=True)
        if code != 0:
            raise AssertionError(f"sorakey-server exited with {code} on SIGTERM")

    def style(self, element, name):
        return self.driver.execute_script("return getComputedStyle(arguments[0])[arguments[1]]", element, name)

    def test_replay_opens_from_the_ranking_and_plays_without_script(self):
        self.driver.get(self.server.base + "/ranking?course=apply")
        row = self.driver.find_element(By.CSS_SELECTOR, "section#apply tbody tr.verified")
        link = row.find_element(By.LINK_TEXT, "リプレイ")
        link.click()
        WebDriverWait(self.driver, WAIT_SECONDS).until(lambda d: "/replay?id=" in d.current_url)
        WebDriverWait(self.driver, WAIT_SECONDS).until(
            lambda d: d.execute_script("return document.readyState") == "complete")

        self.assertEqual(self.driver.find_element(By.TAG_NAME, "h1").text, "リプレイ")
        self.assertEqual(self.driver.find_elements(By.TAG_NAME, "script"), [])
        sentences = self.driver.find_elements(By.CSS_SELECTOR, "ol.replay li.sentence")
        self.assertGreater(len(sentences), 5)
        bars = self.driver.find_elements(By.CSS_SELECTOR, "svg.chart rect")
        self.assertEqual(len(bars), len(sentences))
        # The wrong keys are the '#' typed, in red.
        misses = self.driver.find_elements(By.CSS_SELECTOR, "ol.replay .typed b")
        self.assertGreater(len(misses), 0)
        self.assertEqual({m.get_attribute("textContent") for m in misses}, {"#"})
        self.assertEqual(self.style(misses[0], "color"), "rgb(229, 83, 75)")

        # Played back in real time: the first key lights up within a few seconds, the
        # last (minutes into the run) is still faint.
        keys = self.driver.find_elements(By.CSS_SELECTOR, "ol.replay .typed i")
        self.assertEqual(self.style(keys[0], "animationName"), "lit")
        WebDriverWait(self.driver, WAIT_SECONDS).until(lambda _: float(self.style(keys[0], "opacity")) == 1)
        self.assertLess(float(self.style(keys[-1], "opacity")), 0.5)

        os.makedirs(SHOTS_DIR, exist_ok=True)
        for width, height in (DESKTOP, PHONE):
            metrics = {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": width < 600}
            self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)
            self.driver.refresh()
            # Let the first sentences play, so that the shot shows lit and faint keys.
            WebDriverWait(self.driver, WAIT_SECONDS).until(
                lambda d: float(self.style(d.find_element(By.CSS_SELECTOR, "ol.replay .typed i"), "opacity")) == 1)
            overflow = self.driver.execute_script(
                "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
            self.assertLessEqual(overflow, 0)
            full = self.driver.execute_script("return document.documentElement.scrollHeight")
            metrics["height"] = max(height, min(full, MAX_SHOT_HEIGHT))
            self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)
            self.assertTrue(self.driver.save_screenshot(os.path.join(SHOTS_DIR, f"replay-{width}.png")))
        self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    SERVER_PROGRAM, SAMPLE_PROGRAM, VERIFIED_PROGRAM = sys.argv[1], sys.argv[2], sys.argv[3]
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)
