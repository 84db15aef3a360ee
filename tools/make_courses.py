#!/usr/bin/env python3
"""Build and check the built-in question files data/<course>.txt.

Usage:
    python3 tools/make_courses.py              # check, then rebuild all four courses
    python3 tools/make_courses.py normal ...   # the same for the named courses
    python3 tools/make_courses.py --check      # check only: data/*.txt must equal what
                                               # this tool makes; nothing is written
    python3 tools/make_courses.py --propose    # print the romaji the analyser gives for
                                               # every sentence (a help for writing them)

Source format (UTF-8), tools/courses/<course>.txt: one record per line,
"sentence,romaji", the last line "終わり,owari". A sentence may carry choices
"{A|B}" whose two sides have the same CP932 byte length: at its end one of the
ending pairs below, elsewhere two spellings of the same words (付けた/つけた),
the first the one to show; the second is taken only when the endings alone
cannot reach the CRC, and the tool then names the sentence.

The game checks each file's CRC-32 (zlib), so for every choice this tool picks
one side such that the CP932 bytes, with CR LF after every line, hit the
course's target CRC. For a fixed message length CRC-32 is affine over GF(2):
flipping a set of choices changes the CRC by the XOR of the changes each flip
causes on its own. So we solve a 32-bit linear system by Gaussian elimination.

The content rules checked before anything is written (and by --check):
- the romaji of every record is the romaji of the sentence's reading, as the
  morphological analyser MeCab (Debian's mecab with mecab-ipadic-utf8) reads
  it, with the few readings it gets wrong fixed in READING_FIXES; ASCII text
  of a sentence is typed as it stands, so every ASCII symbol is in the romaji;
- the romaji follow one spelling (see tools/romaji.py), ん included;
- every sentence ends in 。！…♪, chosen by tone: ENDING_PAIRS;
- no sentence occurs twice, in one course or in two;
- 40 sentences a course, ordered from the fewest keys to the most, with the
  courses' mean key counts in the order apply < normal < special < mania;
- every spelling group of the settings dialog (じ ち つ し ふ しゃ じゃ ちゃ ぁ)
  in at least MIN_GROUP_SENTENCES sentences of every course;
- every unit of the syllable table (syllable_table) in at least
  MIN_UNIT_SENTENCES sentences of the four courses together; --check prints
  the table with the number of sentences holding each unit;
- apply is the easy course: a mean of EASY_MEAN_KEYS keys, and its first
  EASY_START sentences short and free of ゃゅょ, っ and ん typed nn;
- variety: no theme word (THEME_NOUN_KINDS) in more than MAX_THEME_SENTENCES
  sentences of a course, clock times in at most MAX_CLOCK_SENTENCES;
- mania needs Shift and Space and uses each of MANIA_SYMBOLS;
- no guide longer than MAX_GUIDE_CHARS in the longest spellings;
- example data is safe: no phone numbers, only reserved example domains, and
  every dated weekday agrees with its date.
"""
import datetime
import functools
import itertools
import re
import shutil
import statistics
import subprocess
import sys
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import romaji as kana  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
SRC_DIR = ROOT / "tools" / "courses"
OUT_DIR = ROOT / "data"

TARGETS = {
    "normal": 0xFE08C0A2,
    "special": 0x9511C25B,
    "apply": 0x2F071125,
    "mania": 0xEE70D6B8,
}
SENTENCES_PER_COURSE = 40
# Easiest first: apply is the short everyday phrases, mania the hardest.
DIFFICULTY_ORDER = ["apply", "normal", "special", "mania"]

# Courses whose guide the game respells to the player's spellings.
RESPELLED_COURSES = {"normal", "special", "apply"}

# The game's respelling: per setting, the replacements of each value, applied
# in this order to the whole guide as substring replacements; the letter of a っ
# before a replaced syllable follows the syllable's new first letter (see replaced).
RESPELLING = [
    [[("ji", "zi")], [("zi", "ji")]],
    [[("chi", "ti")], [("ti", "chi")]],
    [[("tsu", "tu")], [("tu", "tsu")]],
    [[("shi", "si")], [("si", "shi")]],
    [[("hu", "fu")], [("fu", "hu")]],
    [[("x" + v, "l" + v) for v in "aiueo"], [("l" + v, "x" + v) for v in "aiueo"]],
    [[("jya", "zya"), ("ja", "zya"), ("jyu", "zyu"), ("ju", "zyu"), ("jyo", "zyo"), ("jo", "zyo")],
     [("zya", "jya"), ("ja", "jya"), ("zyu", "jyu"), ("ju", "jyu"), ("zyo", "jyo"), ("jo", "jyo")],
     [("zya", "ja"), ("jya", "ja"), ("zyu", "ju"), ("jyu", "ju"), ("zyo", "jo"), ("jyo", "jo")]],
    [[("cha", "tya"), ("cya", "tya"), ("chu", "tyu"), ("cyu", "tyu"), ("cho", "tyo"), ("cyo", "tyo")],
     [("tya", "cha"), ("cya", "cha"), ("tyu", "chu"), ("cyu", "chu"), ("tyo", "cho"), ("cyo", "cho")],
     [("tya", "cya"), ("cha", "cya"), ("tyu", "cyu"), ("chu", "cyu"), ("tyo", "cyo"), ("cho", "cyo")]],
    [[("sha", "sya"), ("shu", "syu"), ("sho", "syo")], [("sya", "sha"), ("syu", "shu"), ("syo", "sho")]],
]
ALL_SETTINGS = list(itertools.product(*[range(len(step)) for step in RESPELLING]))


def doubling_letter(before, syllable):
    """The letter of a っ before syllable, as the game writes it: t stays before ch
    (matcha), any other っ doubles the syllable's first letter."""
    return before if before == "t" and syllable.startswith("ch") else syllable[:1]


def replaced(text, old, new):
    """Every old replaced by new, left to right without overlaps, as the game does:
    a っ's letter just before a match (old's first letter, or t before ch) turns into
    doubling_letter of new, so mattya under the cya spelling is maccya, not matcya."""
    out, copied = [], 0
    at = text.find(old)
    while at >= 0:
        out.append(text[copied:at])
        if at > copied and doubles(text[at - 1], old):
            out[-1] = out[-1][:-1] + doubling_letter(text[at - 1], new)
        out.append(new)
        copied = at + len(old)
        at = text.find(old, copied)
    out.append(text[copied:])
    return "".join(out)


def respell(text, values):
    for step, value in zip(RESPELLING, values):
        for old, new in step[value]:
            text = replaced(text, old, new)
    return text


# Endings a sentence may choose between: neutral, regretful, cheerful.
ENDING_PAIRS = {("。", "！"), ("。", "…"), ("！", "♪")}
ENDINGS = {"。", "！", "…", "♪"}

# Spelling groups of the settings dialog and the romaji units that show them.
SPELLING_GROUPS = {
    "じ": {"zi"}, "ち": {"ti"}, "つ": {"tu"}, "し": {"si"}, "ふ": {"fu"},
    "しゃ": {"sya", "syu", "syo"}, "じゃ": {"zya", "zyu", "zyo"},
    "ちゃ": {"tya", "tyu", "tyo"}, "ぁ": {"la", "li", "lu", "le", "lo"},
}
MIN_GROUP_SENTENCES = 3
# Proverbs and short everyday phrases hold no small vowel kana (ァィゥェォ):
# normal and apply are not asked for them; special and mania cover that group.
GROUPS_NOT_ASKED = {"normal": {"ぁ"}, "apply": {"ぁ"}}

MANIA_SYMBOLS = "_{}[]<>|~"
# The play screen shows a guide on one line at its full size up to about this
# many characters, in the longest spellings a player may choose (chi, tsu, shi).
MAX_GUIDE_CHARS = 42
LONGEST_SPELLINGS = [("ti", "chi"), ("tu", "tsu"), ("si", "shi")]
# Keys typed with Shift on a Japanese keyboard.
SHIFTED = set("ABCDEFGHIJKLMNOPQRSTUVWXYZ!\"#$%&'()=~|`{+*}<>?_")

# The easy course: short everyday phrases. Its mean key count lies in
# EASY_MEAN_KEYS, and its first EASY_START sentences take at most
# EASY_START_MAX_KEYS keys each and hold none of the syllables a beginner
# trips over: no ゃゅょ pair, no っ and no ん that must be typed nn because a
# vowel, y or n follows it.
EASY_COURSE = "apply"
EASY_MEAN_KEYS = (15.0, 16.0)
EASY_START = 10
EASY_START_MAX_KEYS = 12

# The syllable table every player should meet: each kana and kana pair of
# tools/romaji.py in its course spelling, in at least MIN_UNIT_SENTENCES
# sentences of the four courses together. Left out: the small kana typed on
# their own (the ぁ spelling group asks for them), the long-vowel mark and the
# ぢゃ row, which today's writing hardly uses. Added: っち and the っちゃ row,
# whose doubled t is a stumbling block of its own.
UNITS_LEFT_OUT = {"ァ", "ィ", "ゥ", "ェ", "ォ", "ャ", "ュ", "ョ", "ー", "ヂャ", "ヂュ", "ヂョ"}
DOUBLED_UNITS = ["ッチ", "ッチャ", "ッチュ", "ッチョ"]
MIN_UNIT_SENTENCES = 2

# Variety within a course: a theme word is a noun MeCab tags as general or
# proper (名詞,一般 / 名詞,固有名詞) of two or more characters, taken in its
# base form; none may be in more than MAX_THEME_SENTENCES sentences of a
# course. Clock times (7:30, 9時) are in at most MAX_CLOCK_SENTENCES.
THEME_NOUN_KINDS = {"一般", "固有名詞"}
MAX_THEME_SENTENCES = 2
MAX_CLOCK_SENTENCES = 3
CLOCK_TIME = re.compile(r"\d{1,2}:\d{2}|[0-9〇一二三四五六七八九十]+時(?![間代])")

# Phrases MeCab reads wrongly in our sentences, with their right reading. The
# phrase is replaced by its reading before the analyser sees the sentence.
READING_FIXES = {
    # proverbs with old or special readings
    "都": "みやこ",
    "蛇の道": "じゃのみち",
    "蛇が出るか": "じゃがでるか",
    "忘るべからず": "わするべからず",
    "一時": "いっとき",
    "緒を": "おを",
    "親の心": "おやのこころ",
    "火に入る": "ひにいる",
    "安物買い": "やすものがい",
    "夫婦喧嘩": "ふうふげんか",
    "笛吹けど": "ふえふけど",
    "門には福来る": "かどにはふくきたる",
    "一歩": "いっぽ",
    "蛙": "かわず",
    "地固まる": "じかたまる",
    "一兎": "いっと",
    "急いては": "せいては",
    "我が振り": "わがふり",
    "五分の": "ごぶの",
    "一灯": "いっとう",
    "柔よく": "じゅうよく",
    "の値": "のあたい",
    "空の": "からの",
    "文字化け": "もじばけ",
    # numbers in kanji whose sounds change where they meet
    "三百": "さんびゃく",
    "六百": "ろっぴゃく",
    "三泊四日": "さんぱくよっか",
    # counters after digits: the digits are typed, the counter as it sounds
    "3本": "3ぼん",
}

CHOICE = re.compile(r"\{([^{}|]*)\|([^{}|]*)\}")
LAST_LINE = "終わり,owari"

ALLOWED_DOMAINS = re.compile(r"(^|\.)(example\.(com|net|org|jp)|[a-z0-9-]+\.(example|test|invalid))$")
DOMAIN = re.compile(r"(?<![\w.])(?:[a-z0-9-]+\.)+(?:com|net|org|jp|io|info|biz|co|dev|app)(?![a-z0-9-])", re.I)
PHONE = re.compile(r"\d{2,4}-\d{2,4}-\d{3,4}")
WEEKDAYS = "月火水木金土日"
DATED_WEEKDAY = re.compile(r"(\d{4})/(\d{1,2})/(\d{1,2})\(([月火水木金土日])\)")
UNDATED_WEEKDAY = re.compile(r"(?<![\d/])\d{1,2}/\d{1,2}\([月火水木金土日]\)")


class ContentError(Exception):
    pass


# ---------------------------------------------------------------------------
# Source files
# ---------------------------------------------------------------------------

class Record:
    def __init__(self, course, line_no, template, romaji):
        self.course, self.line_no = course, line_no
        self.template, self.romaji = template, romaji
        self.choices = [(m.group(1), m.group(2)) for m in CHOICE.finditer(template)]

    @property
    def where(self):
        return f"{self.course}.txt line {self.line_no}"

    def render(self, sides):
        """The sentence with choice k taken from side sides[k]."""
        it = iter(sides)
        return CHOICE.sub(lambda m: m.group(1 + next(it)), self.template)

    def ending_choice(self):
        """Index of the choice that is the sentence's ending, or None."""
        m = None
        for m in CHOICE.finditer(self.template):
            pass
        if m is not None and m.end() == len(self.template):
            return len(self.choices) - 1
        return None


def parse(course, text):
    lines = text.rstrip("\n").split("\n")
    if lines[-1] != LAST_LINE:
        raise ContentError(f"{course}: last line must be '{LAST_LINE}'")
    records = []
    for no, line in enumerate(lines[:-1], 1):
        where = f"{course}.txt line {no}"
        if line.count(",") != 1 or '"' in line:
            raise ContentError(f"{where}: need exactly one ',' and no '\"'")
        sentence, romaji = line.split(",")
        if not sentence or not romaji or romaji != romaji.strip() or sentence != sentence.strip():
            raise ContentError(f"{where}: empty field or stray spaces")
        if any(not 0x20 <= ord(c) <= 0x7E for c in romaji):
            raise ContentError(f"{where}: romaji must be printable ASCII")
        if "\\" in line:
            raise ContentError(f"{where}: '\\' shows as a yen sign in Shift-JIS")
        record = Record(course, no, sentence, romaji)
        for a, b in record.choices:
            if len(a.encode("cp932")) != len(b.encode("cp932")):
                raise ContentError(f"{where}: choice {{{a}|{b}}} sides differ in byte length")
        records.append(record)
    return records


def pieces_of(records):
    """The file as a list of fixed text pieces and (first, second) choices."""
    pieces = []
    for r in records:
        pos = 0
        for m in CHOICE.finditer(r.template):
            pieces.append(r.template[pos:m.start()])
            pieces.append((m.group(1), m.group(2)))
            pos = m.end()
        pieces.append(r.template[pos:] + "," + r.romaji + "\r\n")
    pieces.append(LAST_LINE + "\r\n")
    return pieces


def render(pieces, flips):
    out, i = [], 0
    for p in pieces:
        if isinstance(p, tuple):
            out.append(p[1] if i in flips else p[0])
            i += 1
        else:
            out.append(p)
    return "".join(out).encode("cp932")


def solve(pieces, target, course, last=frozenset()):
    """Return the set of choice indices to flip so the CRC equals target.

    The choices in last join the elimination after all others, so they are
    flipped only when the others cannot reach the target: a target within the
    span of the others' differences is reduced by the others' rows alone."""
    count = sum(isinstance(p, tuple) for p in pieces)
    base = zlib.crc32(render(pieces, set()))
    basis = {}  # pivot bit -> (difference vector, bitmask of choices)
    for i in sorted(range(count), key=lambda i: i in last):
        vec, mask = zlib.crc32(render(pieces, {i})) ^ base, 1 << i
        while vec:
            top = vec.bit_length() - 1
            if top not in basis:
                basis[top] = (vec, mask)
                break
            vec ^= basis[top][0]
            mask ^= basis[top][1]
    want, mask = target ^ base, 0
    while want:
        top = want.bit_length() - 1
        if top not in basis:
            raise ContentError(f"{course}: no solution with {count} choices (rank {len(basis)}); "
                               "add more choices")
        want ^= basis[top][0]
        mask ^= basis[top][1]
    return {i for i in range(count) if mask >> i & 1}, count


def word_choices(records):
    """Indices, over the whole file, of the choices that are not a sentence's ending."""
    indices, i = set(), 0
    for r in records:
        end = r.ending_choice()
        indices |= {i + k for k in range(len(r.choices)) if k != end}
        i += len(r.choices)
    return indices


def chosen_sides(records, flips):
    """Per record, the side (0 or 1) taken for each of its choices."""
    sides, i = [], 0
    for r in records:
        sides.append([1 if i + k in flips else 0 for k in range(len(r.choices))])
        i += len(r.choices)
    return sides


# ---------------------------------------------------------------------------
# Readings
# ---------------------------------------------------------------------------

def mecab_analysis(sentences):
    """MeCab's (surface, feature fields) tokens for each sentence."""
    if shutil.which("mecab") is None:
        raise ContentError("mecab is not installed (Debian packages mecab, mecab-ipadic-utf8)")
    run = subprocess.run(["mecab"], input="\n".join(sentences) + "\n", capture_output=True,
                         text=True, encoding="utf-8", check=True)
    result, current = [], []
    for line in run.stdout.split("\n"):
        if line == "EOS":
            result.append(current)
            current = []
        elif line:
            surface, features = line.split("\t")
            current.append((surface, features.split(",")))
    if len(result) != len(sentences):
        raise ContentError("mecab gave an unexpected answer")
    return result


def mecab_tokens(sentences):
    """MeCab's (surface, reading or None, part of speech) tokens for each sentence."""
    return [[(surface, fields[7] if len(fields) > 7 and fields[7] != "*" else None, fields[0])
             for surface, fields in tokens]
            for tokens in mecab_analysis(sentences)]


def with_fixes(sentence):
    for phrase, reading in READING_FIXES.items():
        sentence = sentence.replace(phrase, reading)
    return sentence


def strip_ending(sentence):
    return sentence[:-1] if sentence and sentence[-1] in ENDINGS else sentence


def romaji_of(text, tokens):
    """The romaji of one sentence (its ending removed) from its MeCab tokens, as
    a list of segments: ASCII text, and ("kana", romaji) for every kana.

    ASCII text is typed as it stands, spaces included; Japanese punctuation is
    not typed; kana runs are spelled by tools/romaji.py across token borders,
    so that ん and っ see the kana that follows them."""
    parts = []  # ("ascii" | "kana", text)

    def add(kind, s):
        if parts and parts[-1][0] == kind:
            parts[-1] = (kind, parts[-1][1] + s)
        else:
            parts.append((kind, s))

    pos = 0
    for surface, reading, pos_tag in tokens:
        while pos < len(text) and text[pos].isspace() and not text.startswith(surface, pos):
            add("ascii", text[pos])
            pos += 1
        if not text.startswith(surface, pos):
            raise ContentError(f"cannot follow the analyser through '{text}'")
        pos += len(surface)
        if all(ord(c) < 0x80 for c in surface):
            add("ascii", surface)
            continue
        spelled = kana.to_katakana(reading or surface)
        if all(kana.is_kana(c) for c in spelled):
            add("kana", spelled)
        elif pos_tag == "記号" or all(c in "、・「」『』（）〜～" for c in surface):
            continue
        else:
            raise ContentError(f"no reading for '{surface}' in '{text}'")
    if pos != len(text):
        raise ContentError(f"analyser stopped early in '{text}'")
    segments = []
    for kind, s in parts:
        try:
            segments += [s] if kind == "ascii" else [("kana", u) for u in kana.romaji_units(s)]
        except ValueError as e:
            raise ContentError(f"'{text}': {e}") from None
    return segments


def joined(segments):
    return "".join(s if isinstance(s, str) else s[1] for s in segments)


# ---------------------------------------------------------------------------
# Content rules
# ---------------------------------------------------------------------------

def key_count(romaji):
    """Keys to press: every character, and Shift for the shifted ones."""
    return len(romaji) + sum(c in SHIFTED for c in romaji)


def doubles(letter, syllable):
    """Whether letter before syllable is read as っ: the syllable's own first
    letter doubled, or t before ch (matcha)."""
    return syllable[:1] == letter or (letter == "t" and syllable.startswith("ch"))


def check_respelling(record, segments, errors):
    """Under every spelling setting, respelling the whole guide must give what
    respelling each kana on its own gives, with the ASCII text unchanged: no
    replacement may reach across a kana border or into ASCII text; a っ's letter
    follows the syllable after it, as the game writes it. And every っ must still
    double the consonant after it."""
    for values in ALL_SETTINGS:
        whole = respell(record.romaji, values)
        apart = [s if isinstance(s, str) else ("kana", respell(s[1], values)) for s in segments]
        for k in range(len(apart) - 1):
            a, b, before = apart[k], apart[k + 1], segments[k + 1]
            if not isinstance(a, str) and not isinstance(b, str) and is_doubling(a[1]) \
                    and b[1] != before[1]:
                apart[k] = ("kana", doubling_letter(a[1], b[1]))
        if whole != joined(apart):
            errors.append(f"{record.where}: the respelling {values} turns {record.romaji} "
                          f"into {whole}, not {joined(apart)}")
            return
        for a, b in zip(apart, apart[1:]):
            if not isinstance(a, str) and not isinstance(b, str) and is_doubling(a[1]) \
                    and not doubles(a[1], b[1]):
                errors.append(f"{record.where}: the respelling {values} turns {record.romaji} "
                              f"into {whole}, where {a[1]}{b[1]} no longer reads as っ")
                return


def check_guide_width(record, errors):
    """The guide in the longest spellings a player may choose must fit on one line."""
    longest = record.romaji
    for short, long in LONGEST_SPELLINGS:
        longest = longest.replace(short, long)
    if len(longest) > MAX_GUIDE_CHARS:
        errors.append(f"{record.where}: the guide {longest} takes {len(longest)} characters, "
                      f"more than the {MAX_GUIDE_CHARS} that fit on the play screen")


def check_course(course, records, sides, errors):
    """Check one course's records with their chosen sides; return its statistics."""
    sentences = [r.render(s) for r, s in zip(records, sides)]
    if len(records) != SENTENCES_PER_COURSE:
        errors.append(f"{course}: {len(records)} sentences, want {SENTENCES_PER_COURSE}")

    # Every variant of a sentence (each word choice flipped on its own) must read
    # the same, so the analyser sees all of them.
    variants = []
    for r, s in zip(records, sides):
        end = r.ending_choice()
        variants.append((r, r.render(s)))
        for k in range(len(r.choices)):
            if k != end:
                flipped = list(s)
                flipped[k] ^= 1
                variants.append((r, r.render(flipped)))
    texts = [with_fixes(strip_ending(v)) for _, v in variants]
    tokens = mecab_tokens(texts)
    units_by_record = {}
    for (r, v), text, toks in zip(variants, texts, tokens):
        try:
            segments = romaji_of(text, toks)
        except ContentError as e:
            errors.append(f"{r.where}: {e}")
            continue
        expected = joined(segments)
        if expected != r.romaji:
            what = "the ん rule" if expected.replace("nn", "n") == r.romaji.replace("nn", "n") \
                else "the reading"
            errors.append(f"{r.where}: romaji breaks {what}: {v} reads {expected}, file has {r.romaji}")
        if id(r) not in units_by_record:
            units_by_record[id(r)] = [u for _, u in (x for x in segments if not isinstance(x, str))]
            if course in RESPELLED_COURSES and expected == r.romaji:
                check_respelling(r, segments, errors)

    for r, s, sentence in zip(records, sides, sentences):
        end = r.ending_choice()
        if sentence[-1] not in ENDINGS:
            errors.append(f"{r.where}: ends in '{sentence[-1]}', not one of {''.join(sorted(ENDINGS))}")
        if end is not None and r.choices[end] not in ENDING_PAIRS:
            errors.append(f"{r.where}: ending choice {r.choices[end]} is not one of {sorted(ENDING_PAIRS)}")
        for k, (a, b) in enumerate(r.choices):
            if k != end and (a in ENDINGS or b in ENDINGS):
                errors.append(f"{r.where}: an ending choice must end the sentence")
        ascii_in_sentence = [c for c in sentence if ord(c) < 0x80 and not c.isalnum() and c != " "]
        missing = [c for c in ascii_in_sentence if c not in r.romaji]
        if missing:
            errors.append(f"{r.where}: symbols {missing} are not typed")
        check_safe(r, sentence, errors)

    for r in records:
        check_guide_width(r, errors)

    keys = [key_count(r.romaji) for r in records]
    for a, b, ka, kb in zip(records, records[1:], keys, keys[1:]):
        if kb < ka:
            errors.append(f"{b.where}: {kb} keys after {ka}: order the sentences by keys")

    for group, spellings in SPELLING_GROUPS.items():
        if group in GROUPS_NOT_ASKED.get(course, set()):
            continue
        n = sum(any(u in spellings for u in units_by_record.get(id(r), [])) for r in records)
        if n < MIN_GROUP_SENTENCES:
            errors.append(f"{course}: {group} in {n} sentences, want at least {MIN_GROUP_SENTENCES}")

    if course == "mania":
        typed = "".join(r.romaji for r in records)
        for c in MANIA_SYMBOLS:
            if c not in typed:
                errors.append(f"mania: no sentence types '{c}'")
        for r in records:
            if not any(c in SHIFTED or c == " " for c in r.romaji):
                errors.append(f"{r.where}: a mania sentence needs Shift or Space")
    unit_lists = [units_by_record.get(id(r), []) for r in records]
    if course == EASY_COURSE:
        check_easy_start(course, records, unit_lists, keys, errors)
    themes, clocks = check_variety(course, [strip_ending(s) for s in sentences], errors)
    return {
        "units": unit_lists,
        "themes": max(themes.values(), default=0),
        "clocks": clocks,
        "keys": keys,
        "shifted": [sum(c in SHIFTED for c in r.romaji) for r in records],
        "spaces": [r.romaji.count(" ") for r in records],
        "sentences": [strip_ending(s) for s in sentences],
    }


def check_safe(record, sentence, errors):
    if PHONE.search(sentence):
        errors.append(f"{record.where}: looks like a phone number")
    for m in DOMAIN.finditer(sentence):
        if not ALLOWED_DOMAINS.search(m.group(0).lower()):
            errors.append(f"{record.where}: '{m.group(0)}' may be a real domain; use a reserved one")
    for m in DATED_WEEKDAY.finditer(sentence):
        year, month, day, weekday = int(m.group(1)), int(m.group(2)), int(m.group(3)), m.group(4)
        try:
            real = WEEKDAYS[datetime.date(year, month, day).weekday()]
        except ValueError:
            errors.append(f"{record.where}: no such date {m.group(0)}")
            continue
        if real != weekday:
            errors.append(f"{record.where}: {m.group(0)} is a {real}曜日")
    if UNDATED_WEEKDAY.search(DATED_WEEKDAY.sub("", sentence)):
        errors.append(f"{record.where}: a weekday needs a date with its year")


@functools.cache
def syllable_table():
    """The units to cover, romaji -> kana, in the order of tools/romaji.py."""
    table = {}
    for k, r in list(kana.BASIC.items()) + list(kana.PAIRS.items()):
        if k not in UNITS_LEFT_OUT:
            table[r] = k
    for k in DOUBLED_UNITS:
        table[kana.romaji(k)] = k
    return table


def is_doubling(unit):
    """A unit that is the doubled consonant of ッ."""
    return len(unit) == 1 and unit not in "aiueon-"


def syllables_in(units):
    """The syllable-table units of a sentence's romaji units: each unit as it
    stands, and a ッ joined with the unit after it (t + ti = tti)."""
    found = set(units)
    for a, b in zip(units, units[1:]):
        if is_doubling(a):
            found.add(a + b)
    return found & syllable_table().keys()


def coverage(unit_lists):
    """For every unit of the syllable table, the number of sentences holding it."""
    table = syllable_table()
    counts = dict.fromkeys(table, 0)
    for units in unit_lists:
        for u in syllables_in(units):
            counts[u] += 1
    return counts


def check_coverage(counts, errors):
    table = syllable_table()
    thin = [f"{u} ({table[u]}) {n}" for u, n in counts.items() if n < MIN_UNIT_SENTENCES]
    if thin:
        errors.append(f"syllables in fewer than {MIN_UNIT_SENTENCES} sentences: " + ", ".join(thin))


def print_coverage(counts):
    table = syllable_table()
    print(f"syllable coverage: {len(counts)} units, sentences holding each "
          f"(want at least {MIN_UNIT_SENTENCES}):")
    cells = [f"{u}({table[u]}) {n}" for u, n in counts.items()]
    for i in range(0, len(cells), 8):
        print("  " + "  ".join(f"{c:14}" for c in cells[i:i + 8]).rstrip())
    thin = [u for u, n in counts.items() if n < MIN_UNIT_SENTENCES]
    print(f"  under {MIN_UNIT_SENTENCES}: " + (", ".join(thin) if thin else "none"))


def check_easy_start(course, records, unit_lists, keys, errors):
    """The easy course's rules: its mean, and a first stretch without traps."""
    low, high = EASY_MEAN_KEYS
    mean = statistics.mean(keys) if keys else 0
    if not low <= mean <= high:
        errors.append(f"{course}: mean {mean:.1f} keys a sentence, want {low:g} to {high:g}")
    youon = {r for k, r in kana.PAIRS.items() if k[-1] in "ャュョ"}
    for r, units, n in list(zip(records, unit_lists, keys))[:EASY_START]:
        if n > EASY_START_MAX_KEYS:
            errors.append(f"{r.where}: {n} keys among the first {EASY_START}, "
                          f"want at most {EASY_START_MAX_KEYS}")
        traps = []
        if any(u in youon for u in units):
            traps.append("ゃゅょ")
        if any(is_doubling(u) for u in units):
            traps.append("っ")
        if any(u == "nn" for u in units[:-1]):
            traps.append("ん before a vowel, y or n")
        if traps:
            errors.append(f"{r.where}: among the first {EASY_START}, but holds " + ", ".join(traps))


def theme_words(sentences):
    """The theme words (see THEME_NOUN_KINDS) of each sentence, as a set."""
    result = []
    for tokens in mecab_analysis(sentences):
        words = set()
        for surface, fields in tokens:
            if fields[0] == "名詞" and len(fields) > 1 and fields[1] in THEME_NOUN_KINDS \
                    and len(surface) >= 2:
                words.add(fields[6] if len(fields) > 6 and fields[6] != "*" else surface)
        result.append(words)
    return result


def check_variety(course, sentences, errors):
    """No theme word in more than MAX_THEME_SENTENCES sentences, and at most
    MAX_CLOCK_SENTENCES sentences with a clock time."""
    counts = {}
    for words in theme_words(sentences):
        for w in words:
            counts[w] = counts.get(w, 0) + 1
    for w, n in sorted(counts.items()):
        if n > MAX_THEME_SENTENCES:
            errors.append(f"{course}: '{w}' in {n} sentences, want at most {MAX_THEME_SENTENCES}")
    clocks = [s for s in sentences if CLOCK_TIME.search(s)]
    if len(clocks) > MAX_CLOCK_SENTENCES:
        errors.append(f"{course}: clock times in {len(clocks)} sentences, want at most "
                      f"{MAX_CLOCK_SENTENCES}: " + " / ".join(clocks))
    return counts, len(clocks)


def print_stats(stats):
    print(f"{'course':8} {'sent.':>5} {'keys min':>8} {'mean':>6} {'max':>5} "
          f"{'shifted':>8} {'spaces':>7} {'theme':>6} {'clock':>6}")
    for course in DIFFICULTY_ORDER:
        if course not in stats:
            continue
        s = stats[course]
        print(f"{course:8} {len(s['keys']):5} {min(s['keys']):8} {statistics.mean(s['keys']):6.1f} "
              f"{max(s['keys']):5} {statistics.mean(s['shifted']):8.1f} {statistics.mean(s['spaces']):7.1f} "
              f"{s['themes']:6} {s['clocks']:6}")


def check_across(stats, errors):
    if len(stats) == len(DIFFICULTY_ORDER):
        check_coverage(coverage([u for c in DIFFICULTY_ORDER for u in stats[c]["units"]]), errors)
    seen = {}
    for course, s in stats.items():
        for sentence in s["sentences"]:
            if sentence in seen:
                errors.append(f"{course}: '{sentence}' also in {seen[sentence]}")
            seen[sentence] = course
    means = [(statistics.mean(stats[c]["keys"]), c) for c in DIFFICULTY_ORDER if c in stats]
    if len(means) == len(DIFFICULTY_ORDER) and [c for _, c in sorted(means)] != DIFFICULTY_ORDER:
        errors.append("mean keys per sentence must grow in the order " + " < ".join(DIFFICULTY_ORDER)
                      + ": " + ", ".join(f"{c} {m:.1f}" for m, c in means))


# ---------------------------------------------------------------------------
# Main
# ---------------------------------------------------------------------------

def make(course):
    """Parse, solve and check a course: (file bytes, statistics, report line, errors)."""
    errors = []
    records = parse(course, (SRC_DIR / f"{course}.txt").read_text(encoding="utf-8"))
    pieces = pieces_of(records)
    # The first side of a word choice is the spelling the sentence should show; the
    # second is there for a course whose endings alone cannot reach the CRC.
    words = word_choices(records)
    flips, count = solve(pieces, TARGETS[course], course, last=words)
    data = render(pieces, flips)
    sides = chosen_sides(records, flips)
    stats = check_course(course, records, sides, errors)
    crc = zlib.crc32(data)
    if crc != TARGETS[course]:
        errors.append(f"{course}: CRC {crc:08X}, expected {TARGETS[course]:08X}")
    line = f"data/{course}.txt: CRC {crc:08X}, {len(records)} sentences, {count} choices, {len(flips)} flipped"
    if flips & words:
        line += ", word spellings among them: " + ", ".join(
            r.render(s) for r, s in zip(records, sides)
            if any(s[k] and k != r.ending_choice() for k in range(len(s))))
    return data, stats, line, errors


def propose(course):
    records = parse(course, (SRC_DIR / f"{course}.txt").read_text(encoding="utf-8"))
    texts = [with_fixes(strip_ending(r.render([0] * len(r.choices)))) for r in records]
    for r, text, toks in zip(records, texts, mecab_tokens(texts)):
        try:
            got = joined(romaji_of(text, toks))
        except ContentError as e:
            got = f"?? {e}"
        mark = "  " if got == r.romaji else "! "
        print(f"{mark}{r.template},{got}")


def main(argv):
    check_only = "--check" in argv
    if "--propose" in argv:
        for course in [a for a in argv if not a.startswith("--")] or list(TARGETS):
            propose(course)
        return 0
    courses = [a for a in argv if not a.startswith("--")] or list(TARGETS)
    for course in courses:
        if course not in TARGETS:
            sys.exit(f"make_courses: unknown course '{course}' (known: {', '.join(TARGETS)})")
    errors, stats, built = [], {}, {}
    for course in courses:
        try:
            data, stats[course], line, course_errors = make(course)
        except ContentError as e:
            errors.append(str(e))
            continue
        errors += course_errors
        built[course] = (data, line)
    check_across(stats, errors)
    for course, (data, line) in built.items():
        out = OUT_DIR / f"{course}.txt"
        if check_only:
            if not out.exists() or out.read_bytes() != data:
                errors.append(f"{out.relative_to(ROOT)} differs from what tools/make_courses.py makes")
        elif not errors:
            OUT_DIR.mkdir(exist_ok=True)
            out.write_bytes(data)
        print(line)
    print_stats(stats)
    if len(stats) == len(DIFFICULTY_ORDER):
        print_coverage(coverage([u for c in DIFFICULTY_ORDER for u in stats[c]["units"]]))
    sys.stdout.flush()
    for e in errors:
        print("make_courses: " + e, file=sys.stderr)
    if errors:
        print(f"make_courses: {len(errors)} problems; nothing written" if not check_only
              else f"make_courses: {len(errors)} problems", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
