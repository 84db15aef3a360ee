"""Tests of the rules and the files of make_practice.py, on small sources of their own."""
import statistics
import tempfile
import unittest
from pathlib import Path
from unittest import mock

import make_courses as mc
import make_practice as mp
import romaji


def records_of(name, lines):
    return mp.parse_source(name, "\n".join(lines) + "\n")


def file_problems(name, lines, fixes=None):
    """The errors check_file finds in a source of these lines (MeCab reads them)."""
    records = records_of(name, lines)
    errors = []
    mp.check_file(name, records, mp.analyse(records, fixes or {}), errors)
    return errors


def units(reading):
    return romaji.romaji_units(reading)


GOOD_WORDS = [
    "宮城県の県庁所在地は仙台市。,miyagikennnokentyousyozaitihasendaisi",
    "猫の鼻と、犬の足。,nekonohanatoinunoasi",
    "ソファに座って、本を読む。,sofanisuwattehonwoyomu",
]


class CommonRulesTest(unittest.TestCase):
    """Every rule for all files, one bad record each, beside records that keep them."""

    def problems(self, bad):
        return [e for e in file_problems("言葉_試し", GOOD_WORDS + [bad]) if "records, want" not in e]

    def test_good_records_keep_every_rule(self):
        self.assertEqual(self.problems("夏は暑いね、秋は遠いね。,natuhaatuineakihatooine"), [])

    def test_one_bad_record_per_rule(self):
        cases = [
            ("wrong reading", "猫の鼻と、犬の耳。,nekonohanatoinunoasi", "the reading"),
            ("ん typed n before a vowel", "単位を取る。,taniwotoru", "the ん rule"),
            ("ん typed nn before a consonant", "散歩に行く。,sannponiiku", "the ん rule"),
            ("no ending", "猫の鼻と、犬の足,nekonohanatoinunoasi", "ends in '足'"),
            ("question mark is no ending", "猫の鼻と、犬の足？,nekonohanatoinunoasi", "ends in '？'"),
            ("the same sentence again", "猫の鼻と、犬の足！,nekonohanatoinunoasi", "already line 2"),
            ("phone number", "電話は03-1234-5678です。,denwaha03-1234-5678desu", "phone number"),
            ("real domain", "見本はsora@kumo.jpへ。,mihonhasora@kumo.jphe", "real domain"),
            ("weekday off its date", "集合は2026/3/14(日)です。,syuugouha2026/3/14(niti)desu", "土曜日"),
            ("symbol not typed", "答えは1+1だ。,kotaeha11da", "not typed"),
            ("no Shift-JIS code", "𠮷野の家。,yosinonoie", "no Shift-JIS code"),
        ]
        for what, line, message in cases:
            with self.subTest(what):
                found = self.problems(line)
                self.assertTrue(found, "no problem found")
                self.assertTrue(any(message in e for e in found), found)
                self.assertTrue(all("line 4" in e for e in found), found)

    def test_respelling_that_reaches_across_a_kana_border_is_found(self):
        # "ティ" spelled "tei" would be typed as the two kana テイ; the record's own
        # romaji "texi" turns into "teli" under the small-vowel setting.
        records = [mc.Record("言葉_試し", 1, "テ。", "texi")]
        errors = []
        mp.check_common("言葉_試し", records, [["texi"]], errors)
        self.assertTrue(any("respelling" in e for e in errors), errors)

    def test_more_records_than_the_game_loads(self):
        def records(n):
            return [mc.Record("言葉_試し", i + 1, f"{i}。", str(i)) for i in range(n)]

        for n, bad in [(mp.MAX_RECORDS, False), (mp.MAX_RECORDS + 1, True)]:
            with self.subTest(records=n):
                errors = []
                rs = records(n)
                mp.check_common("言葉_試し", rs, [[r.romaji] for r in rs], errors)
                self.assertEqual(any("at most" in e for e in errors), bad, errors)


class SourceLinesTest(unittest.TestCase):
    def test_lines_the_game_cannot_load_or_the_tool_adds(self):
        cases = [
            ("two commas", "猫、犬,neko,inu"),
            ("a quote", '"猫の鼻",nekonohana'),
            ("a yen sign", "猫\\犬,nekoinu"),
            ("romaji not ASCII", "猫。,ねこ"),
            ("no romaji", "猫。,"),
            ("the end line", mc.LAST_LINE),
            ("a choice", "猫の{鼻|花}。,nekonohana"),
        ]
        for what, line in cases:
            with self.subTest(what):
                with self.assertRaises(mc.ContentError):
                    records_of("言葉_試し", GOOD_WORDS + [line])

    def test_records_keep_their_line_numbers(self):
        records = records_of("言葉_試し", GOOD_WORDS)
        self.assertEqual([r.line_no for r in records], [1, 2, 3])
        self.assertEqual(records[2].romaji, "sofanisuwattehonwoyomu")


class ReadingFixesTest(unittest.TestCase):
    def write(self, text):
        path = Path(self.enterContext(tempfile.TemporaryDirectory())) / "readings.csv"
        path.write_text(text, encoding="utf-8")
        return path

    def test_the_file_skips_comments_and_blank_lines(self):
        path = self.write("# place names\n\n羽咋,はくい\n京都,キョウト\n")
        self.assertEqual(mp.read_fixes(path), {"羽咋": "はくい", "京都": "キョウト"})

    def test_bad_lines_are_refused(self):
        for text in ["羽咋\n", "羽咋,はくい,x\n", "羽咋,hakui\n", ",はくい\n"]:
            with self.subTest(text=text):
                self.assertRaises(mc.ContentError, mp.read_fixes, self.write(text))

    def test_a_missing_file_has_no_fixes(self):
        self.assertEqual(mp.read_fixes(Path("/nonexistent/readings.csv")), {})

    def test_practice_fixes_come_before_the_courses_and_the_longest_first(self):
        # The courses read 空の as から の; the sky's colour must stay そら.
        fixes = {"空": "くう", "空の色": "そらのいろ"}
        self.assertEqual(mp.with_fixes("空の色が青い", fixes), "そらのいろが青い")
        self.assertEqual(mp.with_fixes("空の箱", {}), "からの箱")

    def test_a_fix_changes_the_romaji_the_record_must_have(self):
        line = "一杯の水。,ippainomizu"
        for fixes, bad in [({"一杯": "いっぱい"}, False), ({}, True)]:
            with self.subTest(fixes=fixes):
                errors = file_problems("言葉_試し", [line], fixes)
                self.assertEqual(any("the reading" in e for e in errors), bad, errors)


class KanaLevelTest(unittest.TestCase):
    def test_units_a_level_does_not_have_yet(self):
        cases = [
            (1, "アオイイエ", []),
            (1, "アカイ", ["ka"]),
            (1, "オーイ", []),
            (2, "キク", []),
            (3, "スシ", []),
            (4, "ツチ", []),
            (4, "ナツ", ["na"]),
            (5, "ハナ", []),
            (5, "ワ", ["wa"]),
            (6, "ヲ", []),
            (6, "カゼ", ["ze"]),
            (7, "パン", ["nn"]),
            (7, "キャ", ["kya"]),
            (8, "ジャ", []),
            (8, "キッテ", ["t"]),
            (9, "キッテ", []),
            (9, "マッチャ", []),
            (9, "ホン", ["nn"]),
            (9, "サンポ", ["n"]),
            (10, "サンポ", []),
            (10, "パーティー", ["thi"]),
            (10, "ソファ", ["fa"]),
            (10, "ナァ", ["la"]),
        ]
        for level, reading, bad in cases:
            with self.subTest(level=level, reading=reading):
                self.assertEqual(mp.foreign_units(units(reading), level), bad)

    def test_a_record_with_a_later_kana_or_letters_is_named(self):
        lines = ["青い家、青い絵。,aoiieaoie", "赤い家。,akaiie", "3つの絵。,3tunoe"]
        errors = file_problems("かな01_母音", lines)
        self.assertTrue(any("line 2: ka not in level 1" in e for e in errors), errors)
        self.assertTrue(any("line 3: kana rows hold kana only" in e for e in errors), errors)
        self.assertTrue(any("3 records, want 20" in e for e in errors), errors)
        self.assertFalse(any("line 1" in e for e in errors), errors)

    def test_every_record_drills_the_rows_its_level_adds(self):
        cases = [
            (2, "アオイ", False),
            (2, "アカイ", True),
            (7, "カセ", False),
            (7, "カゼ", True),
            (8, "キャク", True),
            (8, "キク", False),
            (9, "キッテ", True),
            (9, "キテ", False),
            (10, "ホン", True),
            (10, "サンポ", True),
            (10, "キッテ", False),
        ]
        for level, reading, drills in cases:
            with self.subTest(level=level, reading=reading):
                self.assertEqual(any(mp.is_new_at(u, level) for u in units(reading)), drills)
        errors = file_problems("かな02_か行", ["赤い柿、青い柿。,akaikakiaoikaki", "青い家、青い絵。,aoiieaoie"])
        self.assertTrue(any("line 2: no kana of the rows level 2 adds" in e for e in errors), errors)
        self.assertFalse(any("line 1" in e for e in errors), errors)

    def test_names_outside_the_levels(self):
        for name in ["かな11_外", "かな1_母音", "かなの列"]:
            with self.subTest(name=name):
                self.assertTrue(file_problems(name, GOOD_WORDS[:1]))

    def test_means_rise_with_the_level_near_the_line(self):
        last = 36.0
        line = {lv: mp.kana_target(lv, last) for lv in range(1, 11)}
        self.assertAlmostEqual(line[1], mp.KANA_FIRST_MEAN)
        self.assertAlmostEqual(line[10], last)
        cases = [
            ("on the line", line, []),
            ("level 5 falls back", {**line, 5: line[4] - 0.5}, ["level 5 has"]),
            ("level 5 stands still", {**line, 5: line[4]}, ["level 5 has"]),
            ("level 10 far short", {1: line[1], 10: 0.8 * last}, ["level 10 has"]),
            ("level 1 far too long", {1: 14.0, 2: 15.0}, ["level 1 has", "level 2 has"]),
        ]
        for what, means, named in cases:
            with self.subTest(what):
                errors = []
                mp.check_kana_means(means, last, errors)
                self.assertEqual(len(errors) > 0, bool(named), errors)
                for n in named:
                    self.assertTrue(any(n in e for e in errors), errors)

    def test_the_mania_mean_counts_sentences_not_the_end_line(self):
        path = Path(self.enterContext(tempfile.TemporaryDirectory())) / "mania.txt"
        path.write_bytes("猫,Neko\r\n犬,inu_\r\n終わり,owari\r\n".encode("cp932"))
        self.assertEqual(mp.mania_mean(path), statistics.mean([5, 5]))


class HabitTest(unittest.TestCase):
    def test_marks_of_one_record(self):
        cases = [
            ("綴り_ん", "タンイ", {"nni"}),
            ("綴り_ん", "コンヤ", {"nny"}),
            ("綴り_ん", "コンナン", {"nnn"}),
            ("綴り_ん", "サンポ", set()),
            ("綴り_ん", "ホン", set()),  # nn at the end is no habit of its own
            ("綴り_っ", "キップ", {"pp"}),
            ("綴り_っ", "マッチャ", {"tt"}),
            ("綴り_っ", "キプ", set()),
            ("綴り_ティディウィウェ", "パーティー", {"thi"}),
            ("綴り_ティディウィウェ", "ウェディング", {"we", "dhi"}),
            ("綴り_ティディウィウェ", "テイ", set()),
            ("綴り_ファフィ", "ソファ", {"fa"}),
            ("綴り_ファフィ", "フォーク", set()),
        ]
        for name, reading, marks in cases:
            with self.subTest(name=name, reading=reading):
                self.assertEqual(mp.habit_marks(name, units(reading)), marks)

    def test_n_before_text_that_is_not_kana_is_no_habit(self):
        # ホン3サツ: the digit is left out of the kana units, so nn meets sa.
        segments = mc.romaji_of("ホン3サツ", [("ホン", "ホン", "名詞"), ("3", None, "名詞"),
                                             ("サツ", "サツ", "名詞")])
        self.assertEqual(mp.kana_units(segments), ["ho", "nn", "sa", "tu"])
        self.assertEqual(mp.habit_marks("綴り_ん", mp.kana_units(segments)), set())

    def test_a_record_without_the_habit_and_a_form_never_shown(self):
        lines = ["ソファに座って、本を読む。,sofanisuwattehonwoyomu", "猫の鼻と、犬の足。,nekonohanatoinunoasi"]
        errors = file_problems("綴り_ファフィ", lines)
        self.assertTrue(any("line 2: no ファ フィ" in e for e in errors), errors)
        self.assertTrue(any("no record shows fi" in e for e in errors), errors)
        self.assertFalse(any("line 1" in e for e in errors), errors)

    def test_an_unknown_habit(self):
        self.assertTrue(any("no such spelling habit" in e for e in file_problems("綴り_ゐ", GOOD_WORDS)))


class KindTest(unittest.TestCase):
    def test_passage_keys_in_all(self):
        low, high = mp.PASSAGE_KEYS
        for total, bad in [(low - 1, True), (low, False), (high, False), (high + 1, True)]:
            with self.subTest(total=total):
                # Shift counts as a key of its own.
                records = [mc.Record("長文_試し", 1, "x。", "a" * (total - 2) + "A")]
                errors = []
                mp.check_passage("長文_試し", records, errors)
                self.assertEqual(bool(errors), bad, errors)

    def test_word_lists_need_enough_records(self):
        self.assertTrue(any("want at least" in e for e in file_problems("言葉_試し", GOOD_WORDS)))

    def test_a_name_of_no_kind(self):
        self.assertTrue(any("starts with one of" in e for e in file_problems("練習", GOOD_WORDS)))


class FilesTest(unittest.TestCase):
    """The tool writes CP932 files with CR LF and the end line, and --check finds a
    file that differs or has no source."""

    def setUp(self):
        root = Path(self.enterContext(tempfile.TemporaryDirectory()))
        (root / "tools" / "practice").mkdir(parents=True)
        for attr, path in [("ROOT", root), ("SRC_DIR", root / "tools" / "practice"),
                           ("OUT_DIR", root / "data" / "practice"),
                           ("READINGS_FILE", root / "tools" / "practice" / "readings.csv")]:
            self.enterContext(mock.patch.object(mp, attr, path))
        self.enterContext(mock.patch.object(mp, "PASSAGE_KEYS", (1, 1000)))
        (mp.SRC_DIR / "長文_試し.txt").write_text("\n".join(GOOD_WORDS) + "\n", encoding="utf-8")
        (mp.SRC_DIR / "readings.csv").write_text("羽咋,はくい\n", encoding="utf-8")
        self.out = mp.OUT_DIR / "長文_試し.txt"

    def run_tool(self, *args):
        with mock.patch("sys.stdout"), mock.patch("sys.stderr") as err:
            code = mp.main(list(args))
        return code, "".join(str(c.args[0]) for c in err.write.call_args_list)

    def test_the_written_file(self):
        self.assertEqual(self.run_tool(), (0, ""))
        want = "".join(line + "\r\n" for line in GOOD_WORDS + ["終わり,owari"])
        self.assertEqual(self.out.read_bytes(), want.encode("cp932"))
        self.assertEqual(self.run_tool("--check")[0], 0)

    def test_check_writes_nothing_and_finds_differences(self):
        code, err = self.run_tool("--check")
        self.assertEqual(code, 1)
        self.assertIn("differs", err)
        self.assertFalse(self.out.exists())
        self.run_tool()
        self.out.write_bytes(self.out.read_bytes().replace(b"\r\n", b"\n"))
        self.assertIn("differs", self.run_tool("--check")[1])

    def test_a_file_without_a_source(self):
        self.run_tool()
        (mp.OUT_DIR / "言葉_古い.txt").write_bytes(b"")
        code, err = self.run_tool("--check")
        self.assertEqual(code, 1)
        self.assertIn("no source", err)

    def test_only_text_files_are_sources(self):
        self.run_tool()
        self.assertEqual([p.name for p in mp.OUT_DIR.iterdir()], ["長文_試し.txt"])

    def test_a_problem_writes_nothing(self):
        (mp.SRC_DIR / "長文_試し.txt").write_text("猫。,inu\n", encoding="utf-8")
        code, err = self.run_tool()
        self.assertEqual(code, 1)
        self.assertIn("nothing written", err)
        self.assertFalse(self.out.exists())


if __name__ == "__main__":
    unittest.main()
