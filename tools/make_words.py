#!/usr/bin/env python3
"""Build and check the word and phrase bank data/words.txt.

Usage:
    python3 tools/make_words.py             # check, then write data/words.txt
    python3 tools/make_words.py --check     # check only: data/words.txt must equal
                                            # what this tool makes; nothing is written
    python3 tools/make_words.py --propose   # print every entry with the reading and
                                            # romaji it gets (a help for writing them)

Sources (UTF-8), tools/words/*.txt, one entry a line; blank lines and lines
starting with '#' are skipped:
    written             the reading is MeCab's
    written,よみ        a reading given by hand; it must agree with MeCab's reading
                        on every word MeCab knows (words it does not know are free)
    written,!よみ       a correction: MeCab reads it otherwise (counters after
                        numbers, rare readings); the tool refuses the mark where
                        MeCab in fact agrees, so no correction outlives its need
The written form is the word as a Japanese writer writes it: kanji and kana
only, no ASCII, no punctuation, no spaces.

The bank, data/words.txt (UTF-8, LF), starts with comment lines ('#') that
say its format; then one record a line, "written,reading,romaji": the reading
in hiragana (ー as written), the romaji in the spelling of the built-in courses
(tools/romaji.py). Records follow the source files in name order, each in its
own order.

The checks (all of them also made by --check):
- every entry is read: by MeCab (Debian's mecab with mecab-ipadic-utf8, the same
  reading path as tools/make_courses.py) or by its given reading, which agrees
  with MeCab or is marked as a correction;
- the reading is 2 to 20 kana and has romaji; the romaji is lower-case ASCII
  letters and '-', and survives the game's respelling of a "file" course under
  every spelling setting (no replacement reaches across a kana border);
- no written form twice; at least MIN_ENTRIES entries;
- coverage: every kana unit of tools/romaji.py (the keys of BASIC and PAIRS,
  ッ and ン) occurs MIN_UNIT_COUNT times over all readings, except the units of
  RARE_UNITS, which say why. A kana and a following small ャュョァィゥェォ
  count as one unit when they form a key of PAIRS.
"""
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import make_courses as mc  # noqa: E402
import romaji as kana  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
SRC_DIR = ROOT / "tools" / "words"
OUT = ROOT / "data" / "words.txt"

MIN_ENTRIES = 1500
MIN_UNIT_COUNT = 10
MIN_KANA, MAX_KANA = 2, 20

# Units that everyday Japanese hardly writes, and why they are not asked for.
RARE_UNITS = {
    "ヂャ": "ぢゃ ぢゅ ぢょ are not written in today's words (じゃ じゅ じょ are)",
    "ヂュ": "ぢゃ ぢゅ ぢょ are not written in today's words (じゃ じゅ じょ are)",
    "ヂョ": "ぢゃ ぢゅ ぢょ are not written in today's words (じゃ じゅ じょ are)",
    "ャ": "a small ゃ on its own follows only kana that have no pair with it, "
          "which no everyday word writes",
    "ョ": "a small ょ on its own follows only kana that have no pair with it, "
          "which no everyday word writes",
}

HEADER = [
    "# Sorakey's word and phrase bank: everyday words and short phrases to practise.",
    "# Made by tools/make_words.py from tools/words/; edit those and run the tool.",
    "# UTF-8, one record a line: written,reading,romaji",
    "#   written  the word as written, kanji and kana (no commas, no ASCII)",
    "#   reading  its reading in hiragana, ー where the word has it",
    "#   romaji   the keys to type, spelled as the built-in courses spell them:",
    "#            si ti tu zi fu sya zya tya, thi dhi wi we she che je,",
    "#            other small kana la li lu le lo, ん as n or nn",
    "# Lines starting with # are comments.",
]

# What a written form may hold: kana, the long vowel mark, 々 and kanji.
WRITTEN = re.compile(r"[\u3041-\u3096\u30a1-\u30fa\u30fc\u3005\u4e00-\u9fff]+")
ROMAJI = re.compile(r"[a-z-]+")


class Entry:
    def __init__(self, written, given=None, correction=False, where=""):
        self.written, self.given, self.correction, self.where = written, given, correction, where
        self.reading = None  # katakana, once read
        self.romaji = None

    def record(self):
        return f"{self.written},{to_hiragana(self.reading)},{self.romaji}"


def to_hiragana(text):
    """Katakana to hiragana; ー and everything else unchanged."""
    return "".join(chr(ord(c) - 0x60) if "ァ" <= c <= "ヶ" else c for c in text)


def units_table():
    """Every kana unit, in the order of tools/romaji.py."""
    return list(kana.BASIC) + list(kana.PAIRS) + [kana.SMALL_TU, kana.N]


# ---------------------------------------------------------------------------
# Sources
# ---------------------------------------------------------------------------

def parse(name, text, errors):
    """The entries of one source file; malformed lines go to errors."""
    entries = []
    for no, line in enumerate(text.split("\n"), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        where = f"{name} line {no}"
        fields = line.split(",")
        if len(fields) > 2:
            errors.append(f"{where}: at most one ',' (written,reading)")
            continue
        written = fields[0]
        if not WRITTEN.fullmatch(written):
            errors.append(f"{where}: '{written}' may hold only kanji and kana")
            continue
        given, correction = None, False
        if len(fields) == 2:
            given = fields[1]
            if given.startswith("!"):
                given, correction = given[1:], True
            given = kana.to_katakana(given)
            if not given or not all(kana.is_kana(c) for c in given):
                errors.append(f"{where}: the reading '{fields[1]}' must be kana")
                continue
        entries.append(Entry(written, given, correction, where))
    return entries


def read_sources(src_dir, errors):
    entries = []
    for path in sorted(src_dir.glob("*.txt")):
        entries += parse(path.name, path.read_text(encoding="utf-8"), errors)
    return entries


# ---------------------------------------------------------------------------
# Readings and romaji
# ---------------------------------------------------------------------------

def mecab_pattern(tokens):
    """MeCab's reading as a pattern: the words it knows literally, any kana for
    the others. Also whether it knows every word (then the pattern is one reading)."""
    parts, complete = [], True
    for surface, reading, _ in tokens:
        spelled = kana.to_katakana(reading or surface)
        if all(kana.is_kana(c) for c in spelled):
            parts.append(re.escape(spelled))
        else:
            parts.append("[^ ]+?")
            complete = False
    return "".join(parts), complete


def read(entry, tokens):
    """Set the entry's reading from MeCab's tokens and its given reading.
    Returns an error text, or None."""
    pattern, complete = mecab_pattern(tokens)
    agrees = entry.given is not None and re.fullmatch(pattern, entry.given) is not None
    if entry.given is None:
        if not complete:
            unknown = [s for s, r, _ in tokens if not all(kana.is_kana(c) for c in kana.to_katakana(r or s))]
            return f"MeCab has no reading for {'・'.join(unknown)}: give one (written,よみ)"
        entry.reading = re.sub(r"\\(.)", r"\1", pattern)
    elif entry.correction and agrees:
        return f"MeCab reads {entry.given} too: drop the '!'"
    elif not entry.correction and not agrees:
        mecab = pattern if complete else "…".join(re.split(r"\[\^ \]\+\?", pattern))
        return (f"the reading {entry.given} disagrees with MeCab's {mecab}: "
                "fix it, or mark it as a correction (written,!よみ)")
    else:
        entry.reading = entry.given
    return None


def spell(entry):
    """Set the entry's romaji from its reading. Returns an error text, or None."""
    length = len(entry.reading)
    if not MIN_KANA <= length <= MAX_KANA:
        return f"{length} kana in {entry.reading}; an entry has {MIN_KANA} to {MAX_KANA}"
    try:
        units = kana.romaji_units(entry.reading)
    except ValueError as e:
        return str(e)
    entry.romaji = "".join(units)
    if not ROMAJI.fullmatch(entry.romaji):
        return f"romaji {entry.romaji} is not typeable lower-case ASCII"
    return respelling_error(entry.romaji, units)


def respelling_error(whole, units):
    """The game respells a "file" course's guide by plain substring replacement:
    under every spelling setting that must give what respelling each kana on its
    own gives. The settings are walked step by step, keeping each distinct pair
    of (whole guide, kana apart) once, which is the same as trying all of them."""
    states = {(whole, tuple(units)): ()}
    for step in mc.RESPELLING:
        following = {}
        for (text, parts), values in states.items():
            for value, replacements in enumerate(step):
                def respelled(t):
                    for old, new in replacements:
                        t = t.replace(old, new)
                    return t
                key = (respelled(text), tuple(respelled(u) for u in parts))
                following.setdefault(key, values + (value,))
        states = following
    for (text, parts), values in states.items():
        if text != "".join(parts):
            return f"the respelling {values} turns {whole} into {text}, not {''.join(parts)}"
    return None


def read_all(entries, errors):
    """Read and spell every entry; the ones that fail go to errors and are dropped."""
    tokens = mc.mecab_tokens([e.written for e in entries]) if entries else []
    good = []
    for entry, toks in zip(entries, tokens):
        problem = read(entry, toks) or spell(entry)
        if problem:
            errors.append(f"{entry.where}: {entry.written}: {problem}")
        else:
            good.append(entry)
    return good


# ---------------------------------------------------------------------------
# The bank
# ---------------------------------------------------------------------------

def count_units(readings):
    """How often each kana unit occurs in the katakana readings."""
    counts = dict.fromkeys(units_table(), 0)
    for reading in readings:
        for unit, _ in kana.syllables(kana.to_katakana(reading)):
            counts[unit] += 1
    return counts


def coverage_errors(counts, rare=None):
    rare = RARE_UNITS if rare is None else rare
    return [f"kana unit {to_hiragana(u)} ({u}) occurs {n} times, want at least {MIN_UNIT_COUNT}"
            for u, n in counts.items() if n < MIN_UNIT_COUNT and u not in rare]


def check_bank(entries, errors):
    seen = {}
    for e in entries:
        if e.written in seen:
            errors.append(f"{e.where}: {e.written} also at {seen[e.written]}")
        else:
            seen[e.written] = e.where
    if len(seen) < MIN_ENTRIES:
        errors.append(f"{len(seen)} distinct entries, want at least {MIN_ENTRIES}")
    counts = count_units(e.reading for e in entries)
    errors += coverage_errors(counts)
    return counts


def render(entries):
    return ("\n".join(HEADER + [e.record() for e in entries]) + "\n").encode("utf-8")


def print_coverage(counts, file=None):
    file = file or sys.stdout
    print(f"kana units (want {MIN_UNIT_COUNT}; '*' short, '~' rare by exception):", file=file)
    cells = []
    for u, n in counts.items():
        mark = "*" if n < MIN_UNIT_COUNT and u not in RARE_UNITS else "~" if u in RARE_UNITS else " "
        shown = to_hiragana(u)
        cells.append(f"{shown}{' ' * (2 - len(shown))}{n:5}{mark}")
    for i in range(0, len(cells), 8):
        print("  " + "  ".join(cells[i:i + 8]), file=file)


def print_lengths(entries, file=None):
    file = file or sys.stdout
    lengths = [len(e.reading) for e in entries]
    bands = [(2, 3), (4, 5), (6, 8), (9, 12), (13, 20)]
    print("kana per entry: " + ", ".join(
        f"{lo}-{hi}: {sum(lo <= n <= hi for n in lengths)}" for lo, hi in bands), file=file)


def propose(entries):
    tokens = mc.mecab_tokens([e.written for e in entries])
    for e, toks in zip(entries, tokens):
        problem = read(e, toks) or spell(e)
        mark = "! " if problem else "  "
        print(f"{mark}{e.where}: {e.written},{to_hiragana(e.reading or '')},{e.romaji or ''}"
              + (f"  ({problem})" if problem else ""))


def main(argv):
    check_only = "--check" in argv
    errors = []
    entries = read_sources(SRC_DIR, errors)
    if "--propose" in argv:
        propose(entries)
        return 0
    try:
        entries = read_all(entries, errors)
    except mc.ContentError as e:
        print(f"make_words: {e}", file=sys.stderr)
        return 1
    counts = check_bank(entries, errors)
    data = render(entries)
    if check_only:
        if not OUT.exists() or OUT.read_bytes() != data:
            errors.append(f"{OUT.relative_to(ROOT)} differs from what tools/make_words.py makes")
    elif not errors:
        OUT.write_bytes(data)
    corrections = sum(e.correction for e in entries)
    print(f"{OUT.relative_to(ROOT)}: {len(entries)} entries, {corrections} readings corrected by hand")
    print_lengths(entries)
    print_coverage(counts)
    sys.stdout.flush()
    for e in errors:
        print("make_words: " + e, file=sys.stderr)
    if errors:
        print(f"make_words: {len(errors)} problems" + ("" if check_only else "; nothing written"),
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
