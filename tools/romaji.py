"""Romaji of a katakana reading, spelled the way the built-in courses spell it.

The courses spell every kana in the form the player's spelling settings name
(si, ti, tu, zi, fu, sya, zya, tya, la), so the guide can be respelled to the
player's choice by plain substring replacement. A small vowel kana that makes
one sound with the kana before it is typed with it, as an input method spells
it: fa fi fe fo, thi (ティ), dhi (ディ), wi (ウィ), we (ウェ), she (シェ),
che (チェ), je (ジェ). Any other small vowel kana is typed on its own with l
(なぁ = nala, ヴィ = vuli). ッ doubles the next consonant.

ン is "n" when the next kana starts with a consonant other than n or y, and
"nn" everywhere else: before a vowel, y or n, before anything that is not
kana (digits, letters, symbols) and at the end of the sentence.
"""

BASIC = {
    "ア": "a", "イ": "i", "ウ": "u", "エ": "e", "オ": "o",
    "カ": "ka", "キ": "ki", "ク": "ku", "ケ": "ke", "コ": "ko",
    "サ": "sa", "シ": "si", "ス": "su", "セ": "se", "ソ": "so",
    "タ": "ta", "チ": "ti", "ツ": "tu", "テ": "te", "ト": "to",
    "ナ": "na", "ニ": "ni", "ヌ": "nu", "ネ": "ne", "ノ": "no",
    "ハ": "ha", "ヒ": "hi", "フ": "fu", "ヘ": "he", "ホ": "ho",
    "マ": "ma", "ミ": "mi", "ム": "mu", "メ": "me", "モ": "mo",
    "ヤ": "ya", "ユ": "yu", "ヨ": "yo",
    "ラ": "ra", "リ": "ri", "ル": "ru", "レ": "re", "ロ": "ro",
    "ワ": "wa", "ヲ": "wo",
    "ガ": "ga", "ギ": "gi", "グ": "gu", "ゲ": "ge", "ゴ": "go",
    "ザ": "za", "ジ": "zi", "ズ": "zu", "ゼ": "ze", "ゾ": "zo",
    "ダ": "da", "ヂ": "di", "ヅ": "du", "デ": "de", "ド": "do",
    "バ": "ba", "ビ": "bi", "ブ": "bu", "ベ": "be", "ボ": "bo",
    "パ": "pa", "ピ": "pi", "プ": "pu", "ペ": "pe", "ポ": "po",
    "ヴ": "vu",
    "ァ": "la", "ィ": "li", "ゥ": "lu", "ェ": "le", "ォ": "lo",
    "ャ": "lya", "ュ": "lyu", "ョ": "lyo",
    "ー": "-",
}

# Two kana typed as one syllable.
PAIRS = {
    "シャ": "sya", "シュ": "syu", "ショ": "syo", "シェ": "she",
    "チャ": "tya", "チュ": "tyu", "チョ": "tyo", "チェ": "che",
    "ジャ": "zya", "ジュ": "zyu", "ジョ": "zyo", "ジェ": "je",
    "ヂャ": "dya", "ヂュ": "dyu", "ヂョ": "dyo",
    "ファ": "fa", "フィ": "fi", "フェ": "fe", "フォ": "fo",
    "ティ": "thi", "ディ": "dhi", "ウィ": "wi", "ウェ": "we",
}
for _kana, _consonant in [("キ", "ky"), ("ギ", "gy"), ("ニ", "ny"), ("ヒ", "hy"),
                          ("ビ", "by"), ("ピ", "py"), ("ミ", "my"), ("リ", "ry")]:
    for _small, _vowel in [("ャ", "a"), ("ュ", "u"), ("ョ", "o")]:
        PAIRS[_kana + _small] = _consonant + _vowel

SMALL_TU = "ッ"
N = "ン"


def to_katakana(text):
    """Hiragana to katakana; everything else unchanged."""
    return "".join(chr(ord(c) + 0x60) if "ぁ" <= c <= "ゖ" else c for c in text)


def is_kana(c):
    return c in BASIC or c == SMALL_TU or c == N


def syllables(reading):
    """Split a katakana reading into (kana, romaji) units; ッ and ン get None."""
    units, i = [], 0
    while i < len(reading):
        two = reading[i:i + 2]
        if two in PAIRS:
            units.append((two, PAIRS[two]))
            i += 2
        elif reading[i] in (SMALL_TU, N):
            units.append((reading[i], None))
            i += 1
        elif reading[i] in BASIC:
            units.append((reading[i], BASIC[reading[i]]))
            i += 1
        else:
            raise ValueError(f"no romaji for '{reading[i]}' in {reading}")
    return units


def romaji(reading):
    """Romaji of a katakana (or hiragana) reading."""
    return "".join(romaji_units(reading))


def romaji_units(reading):
    """The romaji of a reading, one string per kana (or pair typed as one)."""
    units = syllables(to_katakana(reading))
    out = []
    for k, (kana, roma) in enumerate(units):
        nxt = next((r for _, r in units[k + 1:] if r is not None), None) \
            if k + 1 < len(units) and units[k + 1][1] is not None else None
        if kana == N:
            follows = units[k + 1][1] if k + 1 < len(units) else None
            single = follows is not None and follows[0] not in "aiueony-"
            out.append("n" if single else "nn")
        elif kana == SMALL_TU:
            if nxt is None or nxt[0] in "aiueon-":
                raise ValueError(f"ッ before no consonant in {reading}")
            out.append(nxt[0])
        else:
            out.append(roma)
    return out
