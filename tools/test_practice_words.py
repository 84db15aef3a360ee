"""Tests of the practice word lists' content: the prefectures with their capitals, the
seasonal words by month, and the reading fixes they need (tools/practice)."""
import re
import unittest
from pathlib import Path

import make_practice as mp

# Every prefecture with the seat of its government, north to south.
PREFECTURES = [
    ("北海道", "札幌市"), ("青森県", "青森市"), ("岩手県", "盛岡市"), ("宮城県", "仙台市"),
    ("秋田県", "秋田市"), ("山形県", "山形市"), ("福島県", "福島市"), ("茨城県", "水戸市"),
    ("栃木県", "宇都宮市"), ("群馬県", "前橋市"), ("埼玉県", "さいたま市"), ("千葉県", "千葉市"),
    ("東京都", "新宿区"), ("神奈川県", "横浜市"), ("新潟県", "新潟市"), ("富山県", "富山市"),
    ("石川県", "金沢市"), ("福井県", "福井市"), ("山梨県", "甲府市"), ("長野県", "長野市"),
    ("岐阜県", "岐阜市"), ("静岡県", "静岡市"), ("愛知県", "名古屋市"), ("三重県", "津市"),
    ("滋賀県", "大津市"), ("京都府", "京都市"), ("大阪府", "大阪市"), ("兵庫県", "神戸市"),
    ("奈良県", "奈良市"), ("和歌山県", "和歌山市"), ("鳥取県", "鳥取市"), ("島根県", "松江市"),
    ("岡山県", "岡山市"), ("広島県", "広島市"), ("山口県", "山口市"), ("徳島県", "徳島市"),
    ("香川県", "高松市"), ("愛媛県", "松山市"), ("高知県", "高知市"), ("福岡県", "福岡市"),
    ("佐賀県", "佐賀市"), ("長崎県", "長崎市"), ("熊本県", "熊本市"), ("大分県", "大分市"),
    ("宮崎県", "宮崎市"), ("鹿児島県", "鹿児島市"), ("沖縄県", "那覇市"),
]

MONTHS = ["一月", "二月", "三月", "四月", "五月", "六月",
          "七月", "八月", "九月", "十月", "十一月", "十二月"]
WORDS_A_MONTH = (3, 4)


def sentences(name):
    path = mp.SRC_DIR / f"{name}.txt"
    return [r.template for r in mp.parse_source(name, path.read_text(encoding="utf-8"))]


def prefectures_named(sentence):
    """The prefectures a sentence names: 宮城県, and 宮城 before 県庁 (宮城県庁)."""
    named = []
    for prefecture, _ in PREFECTURES:
        stem = prefecture if prefecture in ("北海道", "東京都") else prefecture[:-1]
        if prefecture in sentence or re.search(stem + "(県庁|府庁)", sentence):
            named.append(prefecture)
    return named


class PrefecturesTest(unittest.TestCase):
    def test_every_record_pairs_one_prefecture_with_its_capital_in_order(self):
        records = sentences("言葉_都道府県")
        self.assertEqual(len(records), len(PREFECTURES))
        for sentence, (prefecture, capital) in zip(records, PREFECTURES):
            with self.subTest(prefecture=prefecture):
                self.assertEqual(prefectures_named(sentence), [prefecture], sentence)
                self.assertIn(capital, sentence)

    def test_a_prefecture_is_found_in_every_frame_of_the_list(self):
        cases = [
            ("宮城県の県庁所在地は仙台市。", ["宮城県"]),
            ("宮城県庁は仙台市にあります。", ["宮城県"]),
            ("仙台市は宮城県の県庁所在地です。", ["宮城県"]),
            ("京都府の府庁所在地は京都市。", ["京都府"]),
            ("東京都の都庁は新宿区にあります。", ["東京都"]),
            ("鹿児島県の県庁は鹿児島市にあります。", ["鹿児島県"]),
            ("山形県の県庁は山口市にあります。", ["山形県"]),
            ("仙台市と盛岡市。", []),
        ]
        for sentence, named in cases:
            with self.subTest(sentence=sentence):
                self.assertEqual(prefectures_named(sentence), named)


def month_of(sentence):
    """The month a seasonal-word record starts with (十一月, not 十月), or None."""
    found = [m for m in MONTHS if re.match(m + "[の、]", sentence)]
    return found[0] if found else None


class SeasonalWordsTest(unittest.TestCase):
    def test_months_run_from_january_to_december_with_three_or_four_words_each(self):
        months = [month_of(s) for s in sentences("言葉_季語")]
        self.assertNotIn(None, months)
        runs = [m for k, m in enumerate(months) if k == 0 or months[k - 1] != m]
        self.assertEqual(runs, MONTHS)
        low, high = WORDS_A_MONTH
        for month in MONTHS:
            with self.subTest(month=month):
                self.assertTrue(low <= months.count(month) <= high, months.count(month))

    def test_the_month_is_read_whole(self):
        cases = [
            ("十一月の季語：七五三。", "十一月"),
            ("十月、栗ご飯を炊く。", "十月"),
            ("十二月、ゆず湯につかる。", "十二月"),
            ("一月の季語：門松。", "一月"),
            ("正月の季語：門松。", None),
        ]
        for sentence, month in cases:
            with self.subTest(sentence=sentence):
                self.assertEqual(month_of(sentence), month)


class ReadingFixesTest(unittest.TestCase):
    def test_every_fix_of_the_readings_file_is_used_by_a_practice_sentence(self):
        used = "\n".join(s for name in mp.source_names() for s in sentences(name))
        for phrase in mp.read_fixes():
            with self.subTest(phrase=phrase):
                self.assertIn(phrase, used)


if __name__ == "__main__":
    unittest.main()
