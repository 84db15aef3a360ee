"""Tests of the spelling rules and content checks of make_courses.py."""
import unittest

import make_courses as mc
import romaji


class SpellingTest(unittest.TestCase):
    def test_readings(self):
        cases = [
            # ん: n before a consonant, nn before a vowel, y or n and at the end
            ("サンポ", "sanpo"),
            ("サンイン", "sanninn"),
            ("キンヨウ", "kinnyou"),
            ("コンニチハ", "konnnitiha"),
            ("ホンヲ", "honwo"),
            # っ doubles the next consonant, also of a pair
            ("キップ", "kippu"),
            ("マッチャ", "mattya"),
            # pairs and the spelling-setting forms
            ("シャシン", "syasinn"), ("ジュウ", "zyuu"), ("チョウ", "tyou"),
            ("ツヅク", "tuduku"), ("フジ", "fuzi"),
            # small vowels typed on their own, except after フ and in シェ チェ ジェ
            ("ティー", "teli-"), ("ウィンドウ", "ulindou"), ("ファイル", "fairu"),
            ("シェフ", "syefu"), ("オブジェクト", "obuzyekuto"),
        ]
        for reading, want in cases:
            with self.subTest(reading=reading):
                self.assertEqual(romaji.romaji(reading), want)
                self.assertEqual(romaji.romaji(romaji.to_katakana(reading)), want)

    def test_small_tu_needs_a_consonant_after_it(self):
        for reading in ["アッ", "アッア"]:
            with self.subTest(reading=reading):
                self.assertRaises(ValueError, romaji.romaji, reading)

    def test_n_before_text_that_is_not_kana(self):
        tokens = [("ホン", "ホン", "名詞"), ("3", None, "名詞"), ("サン", "サン", "名詞")]
        self.assertEqual(mc.joined(mc.romaji_of("ホン3サン", tokens)), "honn3sann")


class RespellingTest(unittest.TestCase):
    def check(self, sentence, file_romaji, segments):
        record = mc.Record("special", 1, sentence, file_romaji)
        errors = []
        mc.check_respelling(record, segments, errors)
        return errors

    def test_ascii_text_the_respelling_would_change_is_found(self):
        # "example" holds "xa", which the respelling turns into "la".
        segments = ["info@example.test"] + [("kana", u) for u in ["ma", "de"]]
        self.assertTrue(self.check("info@example.testまで。", "info@example.testmade", segments))

    def test_kana_spelled_by_the_rules_survive_every_setting(self):
        units = romaji.romaji_units("チャジャシュツフィティー")
        segments = [("kana", u) for u in units]
        self.assertEqual(self.check("x。", "".join(units), segments), [])


class SafeDataTest(unittest.TestCase):
    def problems(self, sentence):
        errors = []
        mc.check_safe(mc.Record("special", 1, sentence, "x"), sentence, errors)
        return errors

    def test_cases(self):
        cases = [
            ("問い合わせは03-1234-5678まで。", 1),
            ("メールはsora@kumo.jpへ。", 1),
            ("メールはsora@mail.testへ。", 0),
            ("見本はwww.example.comにある。", 0),
            ("集合は2026/3/14(土)です。", 0),
            ("集合は2026/3/14(日)です。", 1),
            ("集合は3/14(土)です。", 1),
            ("締め切りは2026/2/30(月)です。", 1),
        ]
        for sentence, count in cases:
            with self.subTest(sentence=sentence):
                self.assertEqual(len(self.problems(sentence)), count, self.problems(sentence))


class KeyOrderTest(unittest.TestCase):
    def test_shifted_keys_count_twice(self):
        self.assertEqual(mc.key_count("abc"), 3)
        self.assertEqual(mc.key_count("Ab_c"), 6)
        self.assertEqual(mc.key_count("a:b-c"), 5)


if __name__ == "__main__":
    unittest.main()
