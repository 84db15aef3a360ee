"""Tests of the word bank's reading, spelling, coverage and record rules (make_words.py)."""
import contextlib
import io
import tempfile
import unittest
from pathlib import Path
from unittest import mock

import make_words as mw


def tokens(*pairs):
    """MeCab-like tokens: (surface, reading or None, part of speech)."""
    return [(surface, reading, "名詞") for surface, reading in pairs]


class CoverageTest(unittest.TestCase):
    def test_units_are_counted_on_the_katakana_reading(self):
        counts = mw.count_units(["キャッチャー", "しぇふ", "ティー", "ヴィラ", "ちぢみ", "シンブン"])
        expected = {
            "キャ": 1, "ッ": 1, "チャ": 1, "ー": 2,  # a pair with its small kana is one unit
            "シェ": 1, "フ": 1,                       # hiragana readings count as katakana
            "ティ": 1,
            "ヴ": 1, "ィ": 1, "ラ": 1,                # ィ after ヴ forms no pair: a unit alone
            "チ": 1, "ヂ": 1, "ミ": 1,
            "シ": 1, "ン": 2, "ブ": 1,
        }
        for unit, n in counts.items():
            with self.subTest(unit=unit):
                self.assertEqual(n, expected.get(unit, 0))
        self.assertEqual(set(counts), set(mw.units_table()))

    def test_every_unit_of_the_romaji_table_is_asked_for(self):
        table = mw.units_table()
        for unit in ["ア", "ヲ", "ヴ", "ァ", "ー", "シェ", "ヂャ", "ピャ", "フォ", "ッ", "ン"]:
            with self.subTest(unit=unit):
                self.assertIn(unit, table)
        self.assertLessEqual(set(mw.RARE_UNITS), set(table))

    def test_a_short_unit_fails_unless_it_is_listed_as_rare(self):
        counts = dict.fromkeys(mw.units_table(), mw.MIN_UNIT_COUNT)
        counts["ニャ"] = mw.MIN_UNIT_COUNT - 1
        counts["ヂャ"] = 0
        errors = mw.coverage_errors(counts, rare={"ヂャ": "not written today"})
        self.assertEqual(len(errors), 1)
        self.assertIn("にゃ", errors[0])


class RecordTest(unittest.TestCase):
    def spelled(self, written, reading):
        entry = mw.Entry(written)
        entry.reading = reading
        self.assertIsNone(mw.spell(entry))
        return entry.record()

    def test_records(self):
        cases = [
            ("東京", "トウキョウ", "東京,とうきょう,toukyou"),
            ("コーヒー", "コーヒー", "コーヒー,こーひー,ko-hi-"),
            ("ヴィオラ", "ヴィオラ", "ヴィオラ,ゔぃおら,vuliora"),
            ("本を読む", "ホンヲヨム", "本を読む,ほんをよむ,honwoyomu"),
            ("案内", "アンナイ", "案内,あんない,annnai"),
            ("鼻血", "ハナヂ", "鼻血,はなぢ,hanadi"),
        ]
        for written, reading, want in cases:
            with self.subTest(written=written):
                self.assertEqual(self.spelled(written, reading), want)

    def test_the_bank_is_a_commented_header_then_three_fields_a_line(self):
        entries = []
        for written, reading in [("朝", "アサ"), ("夕方", "ユウガタ")]:
            entry = mw.Entry(written)
            entry.reading = reading
            mw.spell(entry)
            entries.append(entry)
        lines = mw.render(entries).decode("utf-8").split("\n")
        self.assertEqual(lines[-1], "")
        header = [line for line in lines if line.startswith("#")]
        self.assertEqual(lines[:len(header)], header)
        self.assertIn("written,reading,romaji", "".join(header))
        self.assertEqual(lines[len(header):-1], ["朝,あさ,asa", "夕方,ゆうがた,yuugata"])


class RefusedEntryTest(unittest.TestCase):
    def test_malformed_source_lines(self):
        cases = [
            ("ASCII", "Tシャツ"),
            ("punctuation", "ありがとう。"),
            ("space", "また 明日"),
            ("three fields", "東京,とうきょう,toukyou"),
            ("reading not kana", "東京,toukyou"),
            ("empty correction", "東京,!"),
        ]
        for name, line in cases:
            with self.subTest(name):
                errors = []
                self.assertEqual(mw.parse("x.txt", line, errors), [])
                self.assertEqual(len(errors), 1)

    def test_comments_blank_lines_readings_and_corrections(self):
        errors = []
        entries = mw.parse("x.txt", "# food\n\n梅干し\n八百,!はっぴゃく\n雨,あめ\n", errors)
        self.assertEqual(errors, [])
        self.assertEqual([(e.written, e.given, e.correction) for e in entries],
                         [("梅干し", None, False), ("八百", "ハッピャク", True), ("雨", "アメ", False)])
        self.assertEqual(entries[1].where, "x.txt line 4")

    def test_readings_against_the_analyser(self):
        hachi_hyaku = tokens(("八", "ハチ"), ("百", "ヒャク"))
        cases = [
            # (name, source line, tokens, reading or None when refused)
            ("the analyser's reading", "八百", hachi_hyaku, "ハチヒャク"),
            ("a given reading that agrees", "八百,はちひゃく", hachi_hyaku, "ハチヒャク"),
            ("a given reading that disagrees", "八百,はっぴゃく", hachi_hyaku, None),
            ("a marked correction", "八百,!はっぴゃく", hachi_hyaku, "ハッピャク"),
            ("a correction the analyser does not need", "八百,!はちひゃく", hachi_hyaku, None),
            ("a word the analyser does not know", "燗酒", tokens(("燗酒", None)), None),
            ("its reading given", "燗酒,かんざけ", tokens(("燗酒", None)), "カンザケ"),
            ("known words around it must agree", "熱燗酒,ぬるかんざけ",
             tokens(("熱", "アツ"), ("燗酒", None)), None),
            ("kana the analyser does not know", "ぬいぐるみ", tokens(("ぬいぐるみ", None)), "ヌイグルミ"),
        ]
        for name, line, toks, want in cases:
            with self.subTest(name):
                entry = mw.parse("x.txt", line, [])[0]
                problem = mw.read(entry, toks)
                if want is None:
                    self.assertIsNotNone(problem)
                else:
                    self.assertIsNone(problem, problem)
                    self.assertEqual(entry.reading, want)

    def test_readings_that_cannot_be_typed(self):
        cases = [
            ("one kana", "ハ"),
            ("21 kana", "ア" * 21),
            ("ッ at the end", "アッ"),
            ("ッ before a vowel", "アッア"),
        ]
        for name, reading in cases:
            with self.subTest(name):
                entry = mw.Entry("x")
                entry.reading = reading
                self.assertIsNotNone(mw.spell(entry))

    def test_a_respelling_that_reaches_across_a_kana_border_is_found(self):
        self.assertIsNotNone(mw.respelling_error("ti", ["t", "i"]))
        self.assertIsNone(mw.respelling_error("tti", ["t", "ti"]))


class BankTest(unittest.TestCase):
    """The whole tool on a small source folder, MeCab included."""

    def run_tool(self, folder, *argv):
        out, err = io.StringIO(), io.StringIO()
        with mock.patch.multiple(mw, SRC_DIR=folder / "words", OUT=folder / "data" / "words.txt",
                                 ROOT=folder, MIN_ENTRIES=3, MIN_UNIT_COUNT=1, RARE_UNITS={}), \
                contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            return mw.main(list(argv)), err.getvalue()

    def test_build_check_and_refusals(self):
        with tempfile.TemporaryDirectory() as tmp:
            folder = Path(tmp)
            (folder / "words").mkdir()
            (folder / "data").mkdir()
            source = folder / "words" / "a.txt"
            source.write_text("山\n川\n", encoding="utf-8")
            code, err = self.run_tool(folder)
            self.assertEqual(code, 1)
            self.assertIn("2 distinct entries, want at least 3", err)
            self.assertIn("kana unit あ", err)
            self.assertFalse((folder / "data" / "words.txt").exists())

            # Every unit once: the whole table in a few readings given by hand.
            units = [u for u in mw.units_table() if u not in ("ッ", "ン")]
            words = ["東西", "南北", "左右", "上下", "前後", "内外", "春夏", "秋冬", "朝夕", "天地", "海山", "男女", "強弱", "明暗", "大小"]
            readings = ["".join(units[k:k + 10]) for k in range(0, len(units), 10)] + ["カッタン"]
            self.assertLessEqual(len(readings), len(words))
            lines = [f"{w},!{r}" for w, r in zip(words, readings)]
            source.write_text("\n".join(["山", "川"] + lines) + "\n", encoding="utf-8")
            code, err = self.run_tool(folder)
            self.assertEqual(code, 0, err)
            written = (folder / "data" / "words.txt").read_text(encoding="utf-8")
            self.assertIn("\n山,やま,yama\n", written)
            self.assertEqual(self.run_tool(folder, "--check")[0], 0)

            (folder / "data" / "words.txt").write_text(written.replace("yama", "yamma"), encoding="utf-8")
            code, err = self.run_tool(folder, "--check")
            self.assertEqual(code, 1)
            self.assertIn("differs", err)

            (folder / "words" / "b.txt").write_text("山\n", encoding="utf-8")
            code, err = self.run_tool(folder)
            self.assertEqual(code, 1)
            self.assertIn("山 also at a.txt line 1", err)


if __name__ == "__main__":
    unittest.main()
