#!/usr/bin/env python3
"""Build and check the practice library data/practice/<name>.txt.

Usage:
    python3 tools/make_practice.py              # check, then rebuild every practice file
    python3 tools/make_practice.py NAME ...     # the same for the named files (name without .txt)
    python3 tools/make_practice.py --check      # check only: data/practice must equal what
                                                # this tool makes; nothing is written
    python3 tools/make_practice.py --propose NAME ...
                                                # print "sentence,romaji" with the romaji the
                                                # analyser gives (a help for writing sources;
                                                # a source line may then hold the sentence only)

Source format (UTF-8), tools/practice/<name>.txt: one record a line, "sentence,romaji",
no end line. Only *.txt files there are question files. The made file is CP932 with
CR LF after every line and the last line "終わり,owari", so the game's FILE button
opens it like any question file of the player's own.

Readings: the sentence goes through the phrase fixes of tools/practice/readings.csv
("phrase,reading" UTF-8 lines; blank lines and lines starting with # are skipped),
then PRACTICE_FIXES below, then make_courses.py's READING_FIXES, before MeCab reads it.
The longest phrase is replaced first.

The rules checked for every file (before anything is written, and by --check):
- the romaji is the romaji of the sentence's reading by MeCab, in the one spelling
  of tools/romaji.py (ん included), and survives every spelling setting's respelling;
- every sentence ends in 。！…♪: word lists too (a record of a list is a short
  sentence, "宮城県の県庁所在地は仙台市。");
- no sentence twice in a file (the ending not counted);
- every record loads with the game's loader: one comma, no quotes, printable ASCII
  romaji, CP932 text, at most MAX_RECORDS records besides the end marker;
- ASCII symbols of a sentence are typed, and example data is safe (no phone numbers,
  reserved domains only, dated weekdays right).

Rules per kind, by the file name's prefix:
- "かなNN_" (kana rows, levels 01 to 10): KANA_RECORDS records each; level L uses only
  the kana of the rows up to L (KANA_LEVELS, judged from the romaji units; the long
  vowel mark ー is allowed everywhere, it only lengthens a kana the level has); the mean
  keys per record rise with the level, from about 10 at level 1 to the MANIA course's
  mean at level 10, each level within KANA_MEAN_TOLERANCE of the straight line between.
- "綴り_" (spelling habits): HABIT_RECORDS records; every record holds the file's habit
  (HABITS) at least once, and every spelling of the habit appears in the file.
- "言葉_" (word lists): at least WORD_LIST_MIN_RECORDS records.
- "長文_" (long passages): PASSAGE_KEYS keys in all.
"""
import re
import statistics
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import make_courses as mc  # noqa: E402
import romaji as kana  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
SRC_DIR = ROOT / "tools" / "practice"
OUT_DIR = ROOT / "data" / "practice"
READINGS_FILE = SRC_DIR / "readings.csv"
MANIA_FILE = ROOT / "data" / "mania.txt"

# The game's question list holds 513 rows, the end marker included.
MAX_RECORDS = 512
# The loader's bound on a field (the longest guide the matcher takes).
MAX_FIELD_LENGTH = 32766

KANA_RECORDS = 20
KANA_FIRST_MEAN = 10.0
KANA_MEAN_TOLERANCE = 0.15
HABIT_RECORDS = 20
WORD_LIST_MIN_RECORDS = 20
PASSAGE_KEYS = (400, 800)

# Phrases MeCab reads wrongly in the practice sentences, with their right reading.
PRACTICE_FIXES = {
    # the courses read "空の" as "からの" (an empty one); here it is the sky
    "空の色": "そらのいろ",
    # a picture is drawn (かく), a tree's shade is き, a street corner is かど
    "描こう": "かこう",
    "描いた": "かいた",
    "木の下": "きのした",
    "角の": "かどの",
    # the courses read 都 as みやこ; in a place name it is と
    "京都": "きょうと",
    # the usual readings where MeCab gives a rarer one
    "日本の": "にほんの",
    "一日中": "いちにちじゅう",
}

VOWELS = "aiueo"


def _row(consonant, vowels=VOWELS):
    return {consonant + v for v in vowels}


# The romaji units each level of the kana rows adds; a level allows its own and
# those of every level before it.
KANA_LEVELS = {
    1: set(VOWELS),
    2: _row("k"),
    3: {"sa", "si", "su", "se", "so"},
    4: {"ta", "ti", "tu", "te", "to"},
    5: _row("n") | {"ha", "hi", "fu", "he", "ho"},
    6: _row("m") | {"ya", "yu", "yo"} | _row("r") | {"wa", "wo"},
    7: _row("g") | _row("z") | _row("d") | _row("b") | _row("p"),
    8: set().union(*(_row(c, "auo") for c in ["ky", "sy", "ty", "ny", "hy", "my", "ry",
                                               "gy", "zy", "dy", "by", "py"])),
    9: set(),  # っ: a unit of one consonant letter
    10: {"n", "nn"},  # ん
}
SMALL_TU_LEVEL = 9
LONG_VOWEL = "-"

# Spelling habits: the file's name and what every one of its records holds (see habit_in).
HABITS = {
    "綴り_ん": "ん before a vowel, y or n, typed nn",
    "綴り_っ": "っ, typed by doubling the next consonant",
    "綴り_ティディウィウェ": "ティ ディ ウィ ウェ, typed thi dhi wi we",
    "綴り_ファフィ": "ファ フィ, typed fa fi",
}
# Spellings every habit file must show somewhere (each in at least one record).
HABIT_SPELLINGS = {
    "綴り_ん": ["nna", "nni", "nnu", "nne", "nno", "nny", "nnn"],
    "綴り_っ": [],
    "綴り_ティディウィウェ": ["thi", "dhi", "wi", "we"],
    "綴り_ファフィ": ["fa", "fi"],
}

KINDS = {"かな": "kana rows", "綴り": "spelling habit", "言葉": "word list", "長文": "long passage"}
KANA_NAME = re.compile(r"^かな(\d\d)_\S+$")


class Source:
    """One practice file: its name, records and where its lines came from."""

    def __init__(self, name, records):
        self.name, self.records = name, records


def kind_of(name):
    for prefix in KINDS:
        if name.startswith(prefix):
            return prefix
    return None


def kana_level(name):
    m = KANA_NAME.match(name)
    return int(m.group(1)) if m else None


# ---------------------------------------------------------------------------
# Sources and readings
# ---------------------------------------------------------------------------

def parse_source(name, text):
    """Records of a source text; ContentError for a line the game could not load."""
    if text.startswith("\ufeff"):
        raise mc.ContentError(f"{name}.txt: no byte order mark, please")
    lines = text.rstrip("\n").split("\n")
    if any(line.split(",")[0] == "終わり" for line in lines):
        raise mc.ContentError(f"{name}.txt: the end line '{mc.LAST_LINE}' is added by the tool")
    # make_courses' parser holds the loader's line rules; it wants the end line.
    records = mc.parse(name, "\n".join(lines + [mc.LAST_LINE]) + "\n")
    for r in records:
        if r.choices:
            raise mc.ContentError(f"{r.where}: no {{A|B}} choices in practice files")
    return records


def read_fixes(path=READINGS_FILE):
    """The phrase fixes of readings.csv as a dict."""
    fixes = {}
    if not path.exists():
        return fixes
    for no, line in enumerate(path.read_text(encoding="utf-8").split("\n"), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        parts = line.split(",")
        if len(parts) != 2 or not parts[0] or not parts[1]:
            raise mc.ContentError(f"{path.name} line {no}: want 'phrase,reading'")
        phrase, reading = parts
        if not all(kana.is_kana(c) for c in kana.to_katakana(reading)):
            raise mc.ContentError(f"{path.name} line {no}: the reading '{reading}' is not all kana")
        fixes[phrase] = reading
    return fixes


def with_fixes(sentence, fixes):
    """The sentence as the analyser should see it: practice fixes, longest first, then
    the courses' fixes."""
    for phrase in sorted(fixes, key=len, reverse=True):
        sentence = sentence.replace(phrase, fixes[phrase])
    return mc.with_fixes(sentence)


def analyse(records, fixes):
    """Per record, the segments of its reading (see make_courses.romaji_of) or the
    ContentError raised for it."""
    texts = [with_fixes(mc.strip_ending(r.template), fixes) for r in records]
    result = []
    for text, toks in zip(texts, mc.mecab_tokens(texts) if texts else []):
        try:
            result.append(mc.romaji_of(text, toks))
        except mc.ContentError as e:
            result.append(e)
    return result


def kana_units(segments):
    """The romaji units of the kana of a reading, in order (ASCII text left out)."""
    return [s[1] for s in segments if not isinstance(s, str)]


# ---------------------------------------------------------------------------
# Content rules
# ---------------------------------------------------------------------------

def check_common(name, records, segments_of, errors):
    """Rules for every practice file."""
    if not records:
        errors.append(f"{name}: no records")
    if len(records) > MAX_RECORDS:
        errors.append(f"{name}: {len(records)} records; the game loads at most {MAX_RECORDS}")
    seen = {}
    for r, segments in zip(records, segments_of):
        sentence = r.template
        for field in (sentence, r.romaji):
            if len(field) > MAX_FIELD_LENGTH:
                errors.append(f"{r.where}: a field longer than {MAX_FIELD_LENGTH} characters")
        try:
            sentence.encode("cp932")
        except UnicodeEncodeError as e:
            errors.append(f"{r.where}: '{sentence[e.start]}' has no Shift-JIS code")
        if sentence[-1] not in mc.ENDINGS:
            errors.append(f"{r.where}: ends in '{sentence[-1]}', not one of {''.join(sorted(mc.ENDINGS))}")
        key = mc.strip_ending(sentence)
        if key in seen:
            errors.append(f"{r.where}: '{key}' is already line {seen[key]}")
        seen.setdefault(key, r.line_no)
        if isinstance(segments, mc.ContentError):
            errors.append(f"{r.where}: {segments}")
        else:
            expected = mc.joined(segments)
            if expected != r.romaji:
                what = "the ん rule" if expected.replace("nn", "n") == r.romaji.replace("nn", "n") \
                    else "the reading"
                errors.append(f"{r.where}: romaji breaks {what}: {sentence} reads {expected}, "
                              f"file has {r.romaji}")
            else:
                mc.check_respelling(r, segments, errors)
        symbols = [c for c in sentence if ord(c) < 0x80 and not c.isalnum() and c != " "]
        missing = [c for c in symbols if c not in r.romaji]
        if missing:
            errors.append(f"{r.where}: symbols {missing} are not typed")
        mc.check_safe(r, sentence, errors)


def allowed_units(level):
    allowed = set()
    for lv in range(1, level + 1):
        allowed |= KANA_LEVELS.get(lv, set())
    return allowed


def foreign_units(units, level):
    """The units of a kana-row record that its level does not have yet."""
    allowed = allowed_units(level)
    bad = []
    for u in units:
        if u == LONG_VOWEL or u in allowed:
            continue
        if len(u) == 1 and u not in VOWELS and u != "n" and level >= SMALL_TU_LEVEL:
            continue  # っ
        bad.append(u)
    return bad


def check_kana_level(name, level, records, segments_of, errors):
    if not 1 <= level <= max(KANA_LEVELS):
        errors.append(f"{name}: kana levels run from 01 to {max(KANA_LEVELS):02}")
        return
    if len(records) != KANA_RECORDS:
        errors.append(f"{name}: {len(records)} records, want {KANA_RECORDS}")
    for r, segments in zip(records, segments_of):
        if isinstance(segments, mc.ContentError):
            continue
        if any(isinstance(s, str) for s in segments):
            errors.append(f"{r.where}: kana rows hold kana only, no letters or digits")
        bad = foreign_units(kana_units(segments), level)
        if bad:
            errors.append(f"{r.where}: {' '.join(dict.fromkeys(bad))} not in level {level}")


def mania_mean(path=MANIA_FILE):
    text = path.read_bytes().decode("cp932")
    keys = [mc.key_count(line.split(",", 1)[1]) for line in text.split("\r\n")
            if "," in line and line.split(",")[0] != "終わり"]
    return statistics.mean(keys)


def kana_target(level, last_mean, levels=max(KANA_LEVELS)):
    """The mean keys a level aims at: a straight line from KANA_FIRST_MEAN at level 1
    to last_mean at the last level."""
    return KANA_FIRST_MEAN + (last_mean - KANA_FIRST_MEAN) * (level - 1) / (levels - 1)


def check_kana_means(means, last_mean, errors):
    """means: {level: mean keys}. They rise with the level and keep near the line."""
    levels = sorted(means)
    for a, b in zip(levels, levels[1:]):
        if means[b] <= means[a]:
            errors.append(f"kana rows: level {b} has {means[b]:.1f} keys a record, "
                          f"not more than level {a}'s {means[a]:.1f}")
    for lv in levels:
        target = kana_target(lv, last_mean)
        if abs(means[lv] - target) > KANA_MEAN_TOLERANCE * target:
            errors.append(f"kana rows: level {lv} has {means[lv]:.1f} keys a record, "
                          f"want about {target:.1f}")


def habit_in(name, units):
    """Whether the units of one record show the habit of the file name."""
    if name == "綴り_ん":
        return any(u == "nn" and k + 1 < len(units) and units[k + 1][0] in "aiueoyn"
                   for k, u in enumerate(units))
    if name == "綴り_っ":
        return any(len(u) == 1 and u not in VOWELS and u not in ("n", LONG_VOWEL) for u in units)
    if name == "綴り_ティディウィウェ":
        return any(u in ("thi", "dhi", "wi", "we") for u in units)
    if name == "綴り_ファフィ":
        return any(u in ("fa", "fi") for u in units)
    raise KeyError(name)


def check_habit(name, records, segments_of, errors):
    if name not in HABITS:
        errors.append(f"{name}: no such spelling habit (known: {', '.join(HABITS)})")
        return
    if len(records) != HABIT_RECORDS:
        errors.append(f"{name}: {len(records)} records, want {HABIT_RECORDS}")
    for r, segments in zip(records, segments_of):
        if isinstance(segments, mc.ContentError):
            continue
        if not habit_in(name, kana_units(segments)):
            errors.append(f"{r.where}: no {HABITS[name]}")
    typed = "|".join(r.romaji for r in records)
    for spelling in HABIT_SPELLINGS[name]:
        if spelling not in typed:
            errors.append(f"{name}: no record types '{spelling}'")


def check_word_list(name, records, errors):
    if len(records) < WORD_LIST_MIN_RECORDS:
        errors.append(f"{name}: {len(records)} records, want at least {WORD_LIST_MIN_RECORDS}")


def check_passage(name, records, errors):
    total = sum(mc.key_count(r.romaji) for r in records)
    low, high = PASSAGE_KEYS
    if not low <= total <= high:
        errors.append(f"{name}: {total} keys in all, want {low} to {high}")


def check_file(name, records, segments_of, errors):
    """All rules for one file but the ones across the kana levels."""
    check_common(name, records, segments_of, errors)
    kind = kind_of(name)
    if kind is None:
        errors.append(f"{name}: a practice file's name starts with one of {', '.join(KINDS)}")
    elif kind == "かな":
        level = kana_level(name)
        if level is None:
            errors.append(f"{name}: a kana-row file is named かなNN_<rows>")
        else:
            check_kana_level(name, level, records, segments_of, errors)
    elif kind == "綴り":
        check_habit(name, records, segments_of, errors)
    elif kind == "言葉":
        check_word_list(name, records, errors)
    elif kind == "長文":
        check_passage(name, records, errors)


# ---------------------------------------------------------------------------
# Output
# ---------------------------------------------------------------------------

def render(records):
    """The file's bytes: CP932, CR LF after every line, the end line last."""
    lines = [f"{r.template},{r.romaji}" for r in records] + [mc.LAST_LINE]
    return "".join(line + "\r\n" for line in lines).encode("cp932")


def summary(name, records):
    keys = [mc.key_count(r.romaji) for r in records] or [0]
    return (f"data/practice/{name}.txt: {len(records)} records, keys min {min(keys)} "
            f"mean {statistics.mean(keys):.1f} max {max(keys)}, {sum(keys)} in all")


def source_names():
    return sorted(p.stem for p in SRC_DIR.glob("*.txt"))


def make(names, fixes):
    """Parse and check the named sources: ({name: bytes}, [summary lines], [errors])."""
    built, lines, errors, means = {}, [], [], {}
    for name in names:
        path = SRC_DIR / f"{name}.txt"
        if not path.exists():
            errors.append(f"no source tools/practice/{name}.txt")
            continue
        try:
            records = parse_source(name, path.read_text(encoding="utf-8"))
            segments_of = analyse(records, fixes)
        except (mc.ContentError, UnicodeDecodeError) as e:
            errors.append(f"{name}: {e}")
            continue
        check_file(name, records, segments_of, errors)
        level = kana_level(name)
        if level is not None and records:
            means[level] = statistics.mean(mc.key_count(r.romaji) for r in records)
        try:
            built[name] = render(records)
        except UnicodeEncodeError:
            pass  # named by check_common
        lines.append(summary(name, records))
    if means:
        check_kana_means(means, mania_mean(), errors)
    return built, lines, errors


def propose(names, fixes):
    for name in names:
        text = (SRC_DIR / f"{name}.txt").read_text(encoding="utf-8").rstrip("\n")
        for line in text.split("\n"):
            sentence, _, romaji = line.partition(",")
            segments = analyse([mc.Record(name, 0, sentence, romaji)], fixes)[0]
            got = f"?? {segments}" if isinstance(segments, mc.ContentError) else mc.joined(segments)
            mark = "  " if got == romaji else "! "
            print(f"{mark}{sentence},{got}")


def main(argv):
    check_only = "--check" in argv
    names = [a for a in argv if not a.startswith("--")]
    try:
        fixes = {**PRACTICE_FIXES, **read_fixes()}
    except mc.ContentError as e:
        print("make_practice: " + str(e), file=sys.stderr)
        return 1
    if "--propose" in argv:
        propose(names or source_names(), fixes)
        return 0
    all_names = source_names()
    built, lines, errors = make(names or all_names, fixes)
    for name, data in built.items():
        out = OUT_DIR / f"{name}.txt"
        if check_only:
            if not out.exists() or out.read_bytes() != data:
                errors.append(f"{out.relative_to(ROOT)} differs from what tools/make_practice.py makes")
    if check_only and not names:
        for out in sorted(OUT_DIR.glob("*.txt")):
            if out.stem not in all_names:
                errors.append(f"{out.relative_to(ROOT)} has no source in tools/practice")
    if not check_only and not errors:
        OUT_DIR.mkdir(parents=True, exist_ok=True)
        for name, data in built.items():
            (OUT_DIR / f"{name}.txt").write_bytes(data)
    for line in lines:
        print(line)
    sys.stdout.flush()
    for e in errors:
        print("make_practice: " + e, file=sys.stderr)
    if errors:
        print(f"make_practice: {len(errors)} problems" + ("" if check_only else "; nothing written"),
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
