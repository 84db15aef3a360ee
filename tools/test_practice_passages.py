"""The practice library's long passages as the game gets them in data/practice/: one
passage of each kind, each a sitting of 400 to 800 keys in sentences short enough
for the play screen's lines."""
import unittest
from pathlib import Path

import make_courses as mc

PRACTICE_DIR = Path(__file__).resolve().parent.parent / "data" / "practice"
KINDS = ["随筆", "手紙", "説明書", "ニュース", "物語"]
PASSAGE_KEYS = (400, 800)
# A guide of 60 keys fills one line of the play screen at its first size; the player
# reads a passage on, sentence after sentence, without guides that wrap.
MAX_SENTENCE_KEYS = 60


def shipped_records(kind):
    """(sentence, romaji) of every record before the end marker, read as the game reads it."""
    data = (PRACTICE_DIR / f"長文_{kind}.txt").read_bytes()
    lines = data.decode("cp932").split("\r\n")
    end = lines.index("終わり,owari")
    return [tuple(line.split(",")) for line in lines[:end]]


class PassageTest(unittest.TestCase):
    def test_every_kind_of_passage_is_shipped_with_its_end_marker(self):
        for kind in KINDS:
            with self.subTest(kind=kind):
                records = shipped_records(kind)
                self.assertGreater(len(records), 1)
                self.assertTrue(all(len(r) == 2 and r[0] and r[1] for r in records), records)

    def test_a_passage_is_one_sitting_of_short_sentences(self):
        low, high = PASSAGE_KEYS
        for kind in KINDS:
            with self.subTest(kind=kind):
                keys = [mc.key_count(romaji) for _, romaji in shipped_records(kind)]
                self.assertTrue(low <= sum(keys) <= high, f"{sum(keys)} keys")
                self.assertLessEqual(max(keys), MAX_SENTENCE_KEYS)


if __name__ == "__main__":
    unittest.main()
