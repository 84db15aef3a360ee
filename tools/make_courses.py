#!/usr/bin/env python3
"""Build the built-in question files data/<course>.txt from tools/courses/<course>.txt.

Usage:
    python3 tools/make_courses.py            # rebuild all four courses
    python3 tools/make_courses.py normal ... # rebuild only the named courses

Source format (UTF-8): one record per line, "sentence,romaji". The last line
is "終わり,owari". A sentence carries one or more choices "{A|B}" (e.g. {。|！})
whose two sides have the same CP932 byte length.

The game checks each file's CRC-32 (zlib), so for every choice this tool picks
one side such that the CP932 bytes, with CR LF after every line, hit the
course's target CRC. For a fixed message length CRC-32 is affine over GF(2):
flipping a set of choices changes the CRC by the XOR of the changes each flip
causes on its own. So we solve a 32-bit linear system by Gaussian elimination.
"""
import re
import sys
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SRC_DIR = ROOT / "tools" / "courses"
OUT_DIR = ROOT / "data"

TARGETS = {
    "normal": 0xFE08C0A2,
    "special": 0x9511C25B,
    "apply": 0x2F071125,
    "mania": 0xEE70D6B8,
}

# Courses typed with plain kana romaji: these spellings must never show up,
# not even across kana boundaries, so the player is never led to type them.
PLAIN_COURSES = {"normal", "special", "apply"}
BANNED = ["l", "x", "ji", "hu", "ja", "ju", "jo", "chi", "tsu", "shi",
          "cha", "chu", "cho", "cya", "cyu", "cyo"]

CHOICE = re.compile(r"\{([^{}|]*)\|([^{}|]*)\}")
LAST_LINE = "終わり,owari"


def fail(msg):
    sys.exit("make_courses: " + msg)


def parse(course, text):
    """Split the source into a list of text pieces and (first, second) choices."""
    lines = text.rstrip("\n").split("\n")
    if lines[-1] != LAST_LINE:
        fail(f"{course}: last line must be '{LAST_LINE}'")
    for no, line in enumerate(lines, 1):
        where = f"{course}.txt line {no}"
        if line.count(",") != 1 or '"' in line:
            fail(f"{where}: need exactly one ',' and no '\"'")
        sentence, romaji = line.split(",")
        if not sentence or not romaji or romaji != romaji.strip():
            fail(f"{where}: empty field or stray spaces")
        if any(not 0x20 <= ord(c) <= 0x7E for c in romaji):
            fail(f"{where}: romaji must be printable ASCII")
        if course in PLAIN_COURSES:
            bad = [b for b in BANNED if b in romaji]
            if bad:
                fail(f"{where}: romaji contains {bad}")
    pieces = []
    pos = 0
    body = "".join(line + "\r\n" for line in lines)
    for m in CHOICE.finditer(body):
        a, b = m.group(1), m.group(2)
        if len(a.encode("cp932")) != len(b.encode("cp932")):
            fail(f"{course}: choice {m.group(0)} sides differ in byte length")
        pieces.append(body[pos:m.start()])
        pieces.append((a, b))
        pos = m.end()
    pieces.append(body[pos:])
    if any("{" in p or "}" in p for p in pieces if isinstance(p, str)):
        fail(f"{course}: malformed choice braces")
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


def solve(pieces, target):
    """Return the set of choice indices to flip so the CRC equals target."""
    count = sum(isinstance(p, tuple) for p in pieces)
    base = zlib.crc32(render(pieces, set()))
    basis = {}  # pivot bit -> (difference vector, bitmask of choices)
    for i in range(count):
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
            fail(f"no solution with {count} choices (rank {len(basis)}); add more choices")
        want ^= basis[top][0]
        mask ^= basis[top][1]
    return {i for i in range(count) if mask >> i & 1}, count


def build(course):
    src = SRC_DIR / f"{course}.txt"
    pieces = parse(course, src.read_text(encoding="utf-8"))
    flips, count = solve(pieces, TARGETS[course])
    data = render(pieces, flips)
    out = OUT_DIR / f"{course}.txt"
    OUT_DIR.mkdir(exist_ok=True)
    out.write_bytes(data)
    crc = zlib.crc32(out.read_bytes())
    if crc != TARGETS[course]:
        fail(f"{course}: wrote CRC {crc:08X}, expected {TARGETS[course]:08X}")
    records = data.count(b"\r\n") - 1
    print(f"{out.relative_to(ROOT)}: CRC {crc:08X}, {records} sentences, "
          f"{count} choices, {len(flips)} flipped")


def main(argv):
    courses = argv or list(TARGETS)
    for course in courses:
        if course not in TARGETS:
            fail(f"unknown course '{course}' (known: {', '.join(TARGETS)})")
        build(course)


if __name__ == "__main__":
    main(sys.argv[1:])
