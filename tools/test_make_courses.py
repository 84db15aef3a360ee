"""Tests of the spelling rules and content checks of make_courses.py."""
import unittest
import zlib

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
            # a small vowel typed with its kana as an input method spells it
            ("ティー", "thi-"), ("ディナー", "dhina-"), ("ウィンドウ", "windou"),
            ("ウェブ", "webu"), ("ファイル", "fairu"), ("シェフ", "shefu"),
            ("チェックイン", "chekkuinn"), ("オブジェクト", "obujekuto"),
            ("スパゲッティ", "supagetthi"), ("マッチェ", "macche"),
            # other small vowels typed on their own
            ("ナァ", "nala"), ("ネェ", "nele"), ("フゥ", "fulu"), ("ヴィラ", "vulira"),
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
        units = romaji.romaji_units("チャジャシュツフィティーディウィウェシェチェジェッティナァネェフゥ")
        segments = [("kana", u) for u in units]
        self.assertEqual(self.check("x。", "".join(units), segments), [])

    def test_small_tu_follows_the_respelled_consonant(self):
        # Every っ still reads as っ under every setting: its letter follows the
        # syllable's new first letter, as the game respells it.
        for reading in ["マッチャ", "シュッチョウ", "ハッチュウ", "マッチ", "キップ", "ザッシ", "ミッツ", "モッジ"]:
            with self.subTest(reading=reading):
                units = romaji.romaji_units(reading)
                self.assertEqual(self.check("x。", "".join(units), [("kana", u) for u in units]), [])

    def test_respelling_moves_the_letter_of_small_tu(self):
        cya = tuple(2 if k == 7 else 0 for k in range(len(mc.RESPELLING)))
        second = tuple(1 for _ in mc.RESPELLING)
        cases = [
            ("mattya", cya, "maccya"), ("matcha", cya, "maccya"),
            ("maccha matcha", tuple(0 for _ in mc.RESPELLING), "mattya mattya"),
            ("matti", second, "matchi"), ("uffu kozzya", second, "uhhu kojjya"),
        ]
        for guide, values, expected in cases:
            with self.subTest(guide=guide, values=values):
                self.assertEqual(mc.respell(guide, values), expected)

    def test_a_small_tu_that_no_longer_doubles_is_refused(self):
        # Under a plain replacement that leaves the っ's letter behind, ttya
        # becomes tcya: the check must see that.
        record = mc.Record("normal", 1, "x。", "ttya")
        segments = [("kana", "t"), ("kana", "tya")]
        original = mc.respell
        try:
            mc.respell = lambda text, values: text.replace("tya", "cya")
            errors = []
            mc.check_respelling(record, segments, errors)
        finally:
            mc.respell = original
        self.assertTrue(errors)


    def test_the_sya_setting_is_the_last_step(self):
        # Every setting at its second value: "syufu" becomes "syuhu", then "shuhu".
        self.assertEqual(mc.respell("syufu syo", tuple(1 for _ in mc.RESPELLING)), "shuhu sho")
        self.assertEqual(mc.respell("shoka sha", tuple(0 for _ in mc.RESPELLING)), "syoka sya")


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


class SolveTest(unittest.TestCase):
    """The CRC is reached through the sentences' endings; a word keeps the spelling
    written first in its choice as long as the endings can reach the CRC."""

    ENDINGS = ["{。|！}", "{。|…}", "{！|♪}"]

    def course(self):
        lines = ["猿も木から{落|お}ちる{。|！},sarumokikaraotiru"]
        lines += [f"例文その{n}です{self.ENDINGS[n % 3]},reibunsono{n}desu" for n in range(40)]
        return mc.parse("normal", "\n".join(lines + [mc.LAST_LINE]) + "\n")

    def test_word_choices_keep_their_first_spelling(self):
        records = self.course()
        pieces = mc.pieces_of(records)
        words = mc.word_choices(records)
        self.assertEqual(words, {0})
        # Targets that flipping the word alone would reach, and others.
        targets = [zlib.crc32(mc.render(pieces, {0})), zlib.crc32(mc.render(pieces, {0, 5, 9})), 0xFE08C0A2]
        for target in targets:
            with self.subTest(target=f"{target:08X}"):
                flips, _ = mc.solve(pieces, target, "normal", last=words)
                self.assertEqual(zlib.crc32(mc.render(pieces, flips)), target)
                self.assertNotIn(0, flips)
                self.assertEqual(records[0].render(mc.chosen_sides(records, flips)[0])[:8], "猿も木から落ちる")

    def test_a_word_choice_is_taken_when_the_endings_cannot_reach(self):
        records = self.course()[:5]  # 5 endings span 5 of the 32 bits
        pieces = mc.pieces_of(records)
        target = zlib.crc32(mc.render(pieces, {0}))
        flips, _ = mc.solve(pieces, target, "normal", last=mc.word_choices(records))
        self.assertEqual(flips, {0})


class ShippedCoursesTest(unittest.TestCase):
    def sentences(self, course):
        text = (mc.OUT_DIR / f"{course}.txt").read_bytes().decode("cp932")
        return [line.split(",")[0] for line in text.split("\r\n") if line]

    def test_sentences_show_the_kanji_of_their_words(self):
        self.assertIn("猿も木から落ちる！", self.sentences("normal"))


class CoverageTest(unittest.TestCase):
    def test_the_table_holds_the_rare_syllables_and_leaves_out_the_spelling_helpers(self):
        table = mc.syllable_table()
        for unit in ["pi", "nya", "nyu", "nyo", "mya", "myu", "myo", "rya", "ryu", "hya", "hyu", "hyo",
                     "bya", "byu", "byo", "pya", "pyu", "pyo", "kyu", "gyu", "gyo", "di", "du",
                     "fi", "fe", "vu", "she", "che", "je", "tti", "ttya", "ttyu", "ttyo"]:
            with self.subTest(unit=unit):
                self.assertIn(unit, table)
        for unit in ["la", "lya", "-", "dya", "n", "nn"]:
            with self.subTest(unit=unit):
                self.assertNotIn(unit, table)

    def test_syllables_of_a_reading(self):
        cases = [
            # reading, units it must give, units it must not give
            ("マッチャ", {"ma", "tya", "ttya"}, {"t"}),
            ("ハッチュウ", {"ttyu", "tyu"}, set()),
            ("イッチ", {"tti", "ti"}, set()),
            ("キップ", {"ki", "pu"}, {"ppu", "tti"}),
            ("コンニャク", {"nya", "ku"}, {"ttya"}),
            ("ショッチュウ", {"syo", "ttyu"}, {"ttyo"}),
        ]
        for reading, want, unwanted in cases:
            with self.subTest(reading=reading):
                found = mc.syllables_in(romaji.romaji_units(reading))
                self.assertLessEqual(want, found)
                self.assertFalse(found & unwanted)

    def test_coverage_counts_sentences_not_occurrences(self):
        counts = mc.coverage([romaji.romaji_units("ピッピ"), romaji.romaji_units("ピアノ"),
                              romaji.romaji_units("ギュウニュウ")])
        self.assertEqual(counts["pi"], 2)
        self.assertEqual(counts["gyu"], 1)
        self.assertEqual(counts["vu"], 0)
        errors = []
        mc.check_coverage(counts, errors)
        self.assertEqual(len(errors), 1)
        self.assertIn("gyu", errors[0])
        self.assertIn("vu", errors[0])
        self.assertNotIn("pi (", errors[0])


class EasyStartTest(unittest.TestCase):
    """The first sentences of the easy course: short, and none of the syllables a
    beginner trips over."""

    def problems(self, reading, position=0, keys_each=15):
        romaji_ = romaji.romaji(reading)
        records = [mc.Record("apply", n + 1, "x。", "a") for n in range(mc.SENTENCES_PER_COURSE)]
        units = [["a"]] * len(records)
        keys = [keys_each] * len(records)
        records[position] = mc.Record("apply", position + 1, "x。", romaji_)
        units[position] = romaji.romaji_units(reading)
        keys[position] = mc.key_count(romaji_)
        errors = []
        mc.check_easy_start("apply", records, units, keys, errors)
        return [e for e in errors if e.startswith(records[position].where + ":")]

    def test_readings_among_the_first_ten(self):
        cases = [
            ("ソラガアオイ", []),
            ("サンポ", []),  # ん before a consonant is a single n
            ("ホン", []),  # nn at the end of the sentence
            ("キョウハハレ", ["ゃゅょ"]),
            ("キップヲカウ", ["っ"]),
            ("サンイン", ["ん before"]),
            ("キンヨウ", ["ん before"]),
            ("コンニチハ", ["ん before"]),
            ("ソラガアオクテヒロイ", ["keys"]),  # 13 keys
            ("マッチャ", ["ゃゅょ", "っ"]),
        ]
        for reading, wanted in cases:
            with self.subTest(reading=reading):
                problems = " / ".join(self.problems(reading))
                for w in wanted:
                    self.assertIn(w, problems)
                if not wanted:
                    self.assertEqual(problems, "")

    def test_the_rules_hold_only_for_the_first_ten(self):
        self.assertTrue(self.problems("マッチャ", position=mc.EASY_START - 1))
        self.assertEqual(self.problems("マッチャ", position=mc.EASY_START), [])

    def test_the_mean_key_count(self):
        for keys_each, bad in [(14, True), (15, False), (16, False), (17, True)]:
            with self.subTest(keys=keys_each):
                records = [mc.Record("apply", n + 1, "x。", "a") for n in range(40)]
                errors = []
                mc.check_easy_start("apply", records, [["a"]] * 40, [keys_each] * 40, errors)
                self.assertEqual(any("mean" in e for e in errors), bad, errors)


class VarietyTest(unittest.TestCase):
    def test_clock_times(self):
        cases = [
            ("朝6:30に起きる", True), ("バスは10:45に出る", True), ("午後5時の夕焼け", True),
            ("九時に集合", True), ("2時間待った", False), ("江戸時代の話", False),
            ("1/3は約33.3%だ", False), ("試合は2-1だった", False),
        ]
        for sentence, clock in cases:
            with self.subTest(sentence=sentence):
                self.assertEqual(bool(mc.CLOCK_TIME.search(sentence)), clock)

    def test_theme_words_are_general_and_proper_nouns_of_two_characters(self):
        # 公園 and 東京 count; 旅行 (a verbal noun), 茶 (one character) and the verb do not.
        self.assertEqual(mc.theme_words(["東京の公園で旅行の茶を飲む"]), [{"東京", "公園"}])

    def test_a_theme_word_in_three_sentences_is_too_many(self):
        two = ["公園で遊ぶ", "公園を歩く", "海で泳ぐ"]
        errors = []
        mc.check_variety("apply", two, errors)
        self.assertEqual(errors, [])
        mc.check_variety("apply", two + ["公園が広い"], errors)
        self.assertEqual(len(errors), 1)
        self.assertIn("'公園' in 3 sentences", errors[0])

    def test_at_most_three_sentences_with_a_clock_time(self):
        sentences = ["朝6:30に起きる", "バスは10:45に出る", "2時間待った", "午後5時に帰る"]
        errors = []
        mc.check_variety("special", sentences, errors)
        self.assertEqual(errors, [])
        mc.check_variety("special", sentences + ["夜9時に寝る"], errors)
        self.assertEqual(len(errors), 1)
        self.assertIn("clock times in 4 sentences", errors[0])


class GuideWidthTest(unittest.TestCase):
    def test_guides_are_measured_in_their_longest_spellings(self):
        cases = [
            ("a" * 42, False), ("a" * 43, True),
            ("si" * 14, False),  # shi: 42 characters
            ("ti" * 14 + "a", True),  # chi: 43
            ("tu" * 14 + "a", True),  # tsu: 43
            ("zi" * 21, False),  # zi is not lengthened
        ]
        for guide, too_long in cases:
            with self.subTest(guide=guide):
                errors = []
                mc.check_guide_width(mc.Record("mania", 1, "x。", guide), errors)
                self.assertEqual(bool(errors), too_long, errors)


class KeyOrderTest(unittest.TestCase):
    def test_shifted_keys_count_twice(self):
        self.assertEqual(mc.key_count("abc"), 3)
        self.assertEqual(mc.key_count("Ab_c"), 6)
        self.assertEqual(mc.key_count("a:b-c"), 5)


if __name__ == "__main__":
    unittest.main()
