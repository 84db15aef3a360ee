#!/usr/bin/env python3
"""Write the background music data/5thSunshine.mid ("5th Sunshine").

Usage:
    python3 tools/make_music.py              # writes data/5thSunshine.mid
    python3 tools/make_music.py OUT.mid      # writes OUT.mid instead

A bright, looping pop tune in D major that lifts to E major for its last
chorus, 132 BPM, 4/4, 120 bars (about 218 s: one loop lasts about as long as
a NORMAL course typed at 5 keys a second). Standard MIDI File, format 1,
480 ticks per quarter note, General MIDI:

    track 0  tempo, time and key signatures, section markers
    track 1  melody      ch 1   Flute
    track 2  chords      ch 2   Electric Piano 1
    track 3  pad         ch 3   Pad 2 (warm)
    track 4  bass        ch 4   Electric Bass (finger)
    track 5  arpeggio    ch 5   Vibraphone
    track 6  strings     ch 6   String Ensemble 1
    track 7  drums       ch 10  GM percussion

Form: Intro (8) - Verse (16) - Bridge (16) - Chorus (16) - Interlude (8) -
Verse 2 (16) - Breakdown (16) - Chorus 2 (16, a whole tone up) - Outro (8).

The player hears the piece for as long as they type, so the flute leads in
phrases of two or three bars and leaves the next bar to the accompaniment; it
is silent in the intro, the interlude and the breakdown, and every section
has a tune of its own, so the opening figure is heard once a loop. The
breakdown drops drums, bass and strings for its first half and plays softly
throughout. The intro fades in from the pad alone, so the restart after the
game's pause of up to a second has no hard attack; the outro ends on a held E
chord over a low E, the tonic of the lifted key. Every track stops at the
same tick, right where the last notes end.

All notes are written out below; the script only turns them into bytes. It
then reads the file back and checks it (header, tracks, End of Track, notes
balanced, duration), and prints the duration. Output is deterministic.
tools/musicshape.py checks the form (length, lift, rests of the lead, the
opening figure, the final chord) and tools/measure_audio.py the sound.
"""
import struct
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
OUT_FILE = ROOT / "data" / "5thSunshine.mid"

PPQ = 480               # ticks per quarter note
BPM = 132
BEATS_PER_BAR = 4
BAR = PPQ * BEATS_PER_BAR
SECONDS_RANGE = (200, 240)

# ---------------------------------------------------------------------------
# Score
#
# Chords: one string per bar; two chord names in a string split the bar in
# halves. Melody lines: "pitch/beats" tokens, "r" is a rest, "-" a whole bar's
# rest; each bar must add up to four beats (checked when the score is built).
# Everything is written in D major; a section's "transpose" moves all of its
# notes and chords by that many semitones, and its "key" names the key
# signature written at its start.
#
# A section names the style of each accompanying part (None: the part is
# silent), "from" the bar (0-based) at which a part comes in, and "dynamics"
# scales every velocity of the section.
# ---------------------------------------------------------------------------

VERSE_CHORDS = ["D", "A", "Bm", "F#m", "G", "D", "Em7", "A7",
                "D", "A", "Bm", "F#m", "Gmaj7", "A", "Bm7", "A7sus4 A7"]
CHORUS_CHORDS = ["D", "Bm", "G", "A", "D", "Bm", "Em7", "A7",
                 "D", "F#m", "G", "A", "Bm", "G", "A7sus4 A7", "D"]
CHORUS_MELODY = [
    "F#5/1 A5/1 D6/1.5 C#6/0.5",
    "B5/1 A5/0.5 F#5/0.5 D5/2",
    "E5/0.5 G5/0.5 B5/1 A5/1 G5/1",
    "A5/2 E5/1 r/1",
    "F#5/1 A5/1 D6/1.5 E6/0.5",
    "F#6/1 E6/0.5 D6/0.5 B5/2",
    "G5/1 A5/0.5 B5/0.5 E5/1 G5/1",
    "E5/2 C#5/1 r/1",
    "D6/1 C#6/0.5 B5/0.5 A5/1 F#5/1",
    "A5/1 F#5/0.5 E5/0.5 C#5/2",
    "D5/0.5 E5/0.5 G5/1 B5/1 A5/0.5 G5/0.5",
    "A5/3 r/1",
    "B5/1 D6/1 F#6/1 D6/1",
    "E6/1 D6/0.5 B5/0.5 G5/2",
    "A5/1 B5/0.5 A5/0.5 G5/1 E5/1",
    "D5/3 r/1",
]

SECTIONS = [
    {
        "name": "Intro",
        "chords": ["D", "Gmaj7", "Bm7", "A", "D", "Gmaj7", "Em7", "A7sus4 A7"],
        "melody": None,
        "comp": "pulse", "bass": "pulse", "drums": "intro", "pad": True, "arp": True,
        "strings": False,
        # the pad alone first, so that every start of the loop swells in
        "from": {"arp": 1, "comp": 2, "bass": 4, "drums": 4},
        "dynamics": 1.0,
    },
    {
        "name": "Verse",
        "chords": VERSE_CHORDS,
        "melody": [
            "r/0.5 A4/0.5 D5/0.5 E5/0.5 F#5/1 A5/1",
            "G5/1 F#5/0.5 E5/0.5 C#5/1 E5/1",
            "F#5/1.5 E5/0.5 D5/2",
            "-",
            "r/0.5 B4/0.5 D5/0.5 F#5/0.5 B5/1.5 A5/0.5",
            "A5/1 F#5/1 E5/0.5 F#5/0.5 D5/1",
            "D5/0.5 E5/0.5 F#5/0.5 G5/0.5 A5/1 B5/1",
            "A5/2 r/2",
            "r/1 F#5/0.5 G5/0.5 A5/1 D6/1",
            "C#6/1.5 A5/0.5 E5/2",
            "D5/1 F#5/0.5 B5/0.5 A5/1 F#5/1",
            "-",
            "G5/1 B5/1 D6/1 B5/1",
            "C#6/1 B5/0.5 A5/0.5 E5/2",
            "F#5/1 D5/0.5 B4/0.5 D5/1 F#5/1",
            "E5/3 r/1",
        ],
        "comp": "pop", "bass": "drive", "drums": "groove", "pad": False, "arp": False,
        "strings": False, "dynamics": 1.0,
    },
    {
        "name": "Bridge",
        "chords": ["Gmaj7", "A", "F#m7", "Bm7", "Em7", "F#m7", "G", "A7sus4 A7",
                   "Gmaj7", "A", "F#m7", "Bm7", "Em7", "A", "Bm7 A", "A7sus4 A7"],
        "melody": [
            "B5/2 A5/1 G5/1",
            "A5/1.5 E5/0.5 C#5/2",
            "C#5/1 E5/1 A5/1 F#5/1",
            "-",
            "G5/1.5 F#5/0.5 E5/1 D5/1",
            "C#5/1 E5/1 A5/2",
            "B5/1 A5/0.5 G5/0.5 D5/2",
            "-",
            "D6/2 B5/1 A5/1",
            "C#6/2 A5/1 E5/1",
            "F#5/1 A5/1 C#6/2",
            "B5/3 r/1",
            "G5/1 B5/0.5 A5/0.5 G5/1 E5/1",
            "E5/1 C#5/1 E5/1 A5/1",
            "B5/1 F#5/1 A5/1 E5/1",
            "-",
        ],
        "comp": "long", "bass": "walk", "drums": "ride", "pad": True, "arp": False,
        "strings": False, "dynamics": 0.88,
    },
    {
        "name": "Chorus",
        "chords": CHORUS_CHORDS,
        "melody": CHORUS_MELODY,
        "comp": "pop", "bass": "drive", "drums": "groove_tamb", "pad": True, "arp": True,
        "strings": True, "dynamics": 0.9,
    },
    {
        "name": "Interlude",
        "chords": ["G", "A", "F#m", "Bm", "G", "A", "Em7", "A7"],
        "melody": None,
        "comp": "pop", "bass": "drive", "drums": "groove", "pad": False, "arp": True,
        "strings": True, "dynamics": 1.0,
    },
    {
        "name": "Verse 2",
        "chords": VERSE_CHORDS,
        "melody": [
            "r/1 D5/0.5 F#5/1 E5/0.5 D5/1",
            "C#5/1.5 E5/0.5 A5/2",
            "B5/0.5 A5/0.5 F#5/1 D5/1 F#5/1",
            "-",
            "r/1 B4/0.5 D5/1 G5/0.5 B5/1",
            "A5/1.5 F#5/0.5 D5/2",
            "E5/0.5 G5/0.5 B5/0.5 G5/0.5 E5/1 G5/1",
            "-",
            "A5/1 A5/0.5 B5/0.5 A5/1 F#5/1",
            "E5/1 C#5/1 E5/0.5 A5/1.5",
            "F#5/2 D5/1 B4/1",
            "-",
            "D5/1 G5/1 B5/1.5 A5/0.5",
            "A5/2 C#6/1 A5/1",
            "B5/1 A5/1 F#5/1 D5/1",
            "-",
        ],
        "comp": "pop", "bass": "drive", "drums": "groove", "pad": True, "arp": False,
        "strings": False, "dynamics": 0.95,
    },
    {
        "name": "Breakdown",
        # ends on B7, the dominant of E, for the lifted chorus
        "chords": ["Bm", "G", "D", "A", "Bm", "G", "Em7", "A",
                   "Gmaj7", "A", "F#m7", "Bm7", "Em7", "F#m7", "Gmaj7", "B7sus4 B7"],
        "melody": None,
        "comp": "held", "bass": "half", "drums": "intro", "pad": True, "arp": True,
        "strings": False,
        "from": {"bass": 8, "drums": 8},
        "dynamics": 0.72,
    },
    {
        "name": "Chorus 2",
        "transpose": 2, "key": "E",
        "chords": CHORUS_CHORDS,
        "melody": CHORUS_MELODY,
        "comp": "pop", "bass": "drive", "drums": "groove_tamb", "pad": True, "arp": True,
        "strings": True, "dynamics": 0.9,
    },
    {
        "name": "Outro",
        "transpose": 2,
        "chords": ["G", "A", "F#m7 Bm7", "Em7 A7", "G", "A7sus4 A7", "D", "D"],
        "melody": [
            "-",
            "r/1 C#5/0.5 E5/0.5 A5/2",
            "F#5/1 A5/1 B5/1 F#5/1",
            "G5/1.5 E5/0.5 C#5/2",
            "-",
            "-",
            "r/2 F#5/1 E5/1",
            "D5/4",
        ],
        "comp": "pulse", "bass": "drive", "drums": "groove", "pad": True, "arp": True,
        "strings": True, "dynamics": 0.9,
        # the last bar holds the tonic chord over the low tonic, so the pause
        # before the loop starts again follows a close on the tonic
        "ending": True,
    },
]

# Fills on the last bar of these sections.
FILL_SECTIONS = {"Intro": "short", "Verse": "short", "Bridge": "toms", "Chorus": "short",
                 "Interlude": "short", "Verse 2": "short", "Breakdown": "toms"}
# Crash cymbal on the first beat of these sections.
CRASH_SECTIONS = {"Verse", "Chorus", "Interlude", "Chorus 2", "Outro"}
# Key signatures: sharps (negative: flats) of the major keys used.
KEY_SHARPS = {"D": 2, "E": 4}
HOME_KEY = "D"
# The expression the last chord fades to by the end of the piece.
FADE_TO = 40

# Rhythms: (start beat, length in beats) within a bar.
COMP_RHYTHMS = {
    "pulse": [(0, 1.5), (1.5, 1.5), (3, 1)],
    "pop":   [(0, 1), (1.5, 0.5), (2.5, 1), (3.5, 0.5)],
    "long":  [(0, 2), (2, 1.5), (3.5, 0.5)],
    "held":  [(0, 2), (2, 2)],
}
# Bass: (start beat, length, interval above the chord's bass note).
BASS_RHYTHMS = {
    "pulse": [(0, 1.5, 0), (1.5, 1.5, 0), (3, 1, 12)],
    "drive": [(0, 0.5, 0), (0.5, 0.5, 0), (1, 0.5, 12), (1.5, 0.5, 0),
              (2, 0.5, 0), (2.5, 0.5, 0), (3, 0.5, 12), (3.5, 0.5, 7)],
    "walk":  [(0, 1, 0), (1, 0.5, 7), (1.5, 0.5, 12), (2, 1, 0), (3, 1, 7)],
    "half":  [(0, 2, 0), (2, 2, 0)],
}

# GM percussion keys.
KICK, SNARE, HAT, OPEN_HAT, CRASH, RIDE, TAMB = 36, 38, 42, 46, 49, 51, 54
TOM_LOW, TOM_MID, TOM_HIGH = 45, 47, 50

# Channels (0-based; 9 is the GM drum channel) and instruments (0-based GM).
CH_MELODY, CH_COMP, CH_PAD, CH_BASS, CH_ARP, CH_STRINGS, CH_DRUMS = 0, 1, 2, 3, 4, 5, 9
TRACK_SETUP = [
    # name, channel, program, volume (CC7), pan (CC10), reverb (CC91), chorus (CC93)
    ("Melody",   CH_MELODY,  73, 114, 64, 50, 10),
    ("Chords",   CH_COMP,     4, 98, 44, 40, 20),
    ("Pad",      CH_PAD,     89, 123, 84, 60, 30),
    ("Bass",     CH_BASS,    33, 64, 64, 10, 0),
    ("Arpeggio", CH_ARP,     11, 127, 90, 50, 10),
    ("Strings",  CH_STRINGS, 48, 47, 30, 60, 20),
    ("Drums",    CH_DRUMS,    0, 66, 64, 30, 0),
]

# ---------------------------------------------------------------------------
# Notes and chords
# ---------------------------------------------------------------------------

NOTE_BASE = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
CHORD_KINDS = {
    "":     (0, 4, 7),
    "m":    (0, 3, 7),
    "7":    (0, 4, 7, 10),
    "m7":   (0, 3, 7, 10),
    "maj7": (0, 4, 7, 11),
    "sus4": (0, 5, 7),
    "7sus4": (0, 5, 7, 10),
}


def pitch_class(name):
    pc = NOTE_BASE[name[0]]
    for accidental in name[1:]:
        pc += {"#": 1, "b": -1}[accidental]
    return pc % 12


def midi_note(name):
    """'C4' is 60, 'F#5' is 78."""
    letters = name.rstrip("0123456789")
    octave = int(name[len(letters):])
    return 12 * (octave + 1) + NOTE_BASE[letters[0]] + sum(
        {"#": 1, "b": -1}[a] for a in letters[1:])


def parse_chord(symbol, transpose=0):
    """'F#m7' -> (root pitch class, intervals), the root moved by transpose semitones."""
    root = symbol[0] + (symbol[1] if len(symbol) > 1 and symbol[1] in "#b" else "")
    kind = symbol[len(root):]
    return (pitch_class(root) + transpose) % 12, CHORD_KINDS[kind]


def voicing(symbol, low, transpose=0, tones=4):
    """Chord tones in close position inside the octave [low, low + 12); tones=3
    leaves out the seventh."""
    root, intervals = parse_chord(symbol, transpose)
    return sorted(low + (root + i - low) % 12 for i in intervals[:tones])


def parse_line(line, transpose=0):
    """'A4/0.5 r/1 ...' -> [(midi note or None, beats), ...]; must fill 4 beats."""
    if line == "-":
        return [(None, float(BEATS_PER_BAR))]
    notes = []
    for token in line.split():
        name, beats = token.split("/")
        notes.append((None if name == "r" else midi_note(name) + transpose, float(beats)))
    total = sum(b for _, b in notes)
    if abs(total - BEATS_PER_BAR) > 1e-9:
        raise ValueError(f"bar '{line}' lasts {total} beats, not {BEATS_PER_BAR}")
    return notes


def chord_at(bar_chords, beat):
    """The chord sounding at a beat of a bar ('Em7 A7' splits the bar in halves)."""
    names = bar_chords.split()
    return names[min(int(beat * len(names) / BEATS_PER_BAR), len(names) - 1)]


def ticks(beats):
    return round(beats * PPQ)


def bass_key(root):
    """The chord's root in D2..C#3, where the bass sits."""
    return 38 + (root - 38) % 12

# ---------------------------------------------------------------------------
# Building the parts: each part is a list of (start tick, length ticks,
# channel, key, velocity)
# ---------------------------------------------------------------------------


def build_parts():
    parts = {name: [] for name, *_ in TRACK_SETUP}
    markers, keys = [], [(0, HOME_KEY)]
    bar_index = 0
    for section in SECTIONS:
        start = bar_index * BAR
        markers.append((start, section["name"]))
        if "key" in section:
            keys.append((start, section["key"]))
        n_bars = len(section["chords"])
        if section["melody"] is not None and len(section["melody"]) != n_bars:
            raise ValueError(f"{section['name']}: melody and chords differ in length")
        shift = section.get("transpose", 0)
        entry = section.get("from", {})
        dyn = section["dynamics"]

        def add(part, start_tick, length, channel, key, velocity):
            parts[part].append((start_tick, length, channel, key,
                                max(1, min(127, round(velocity * dyn)))))

        def plays(part, bar):
            return bool(section[part]) and bar >= entry.get(part, 0)

        for i, bar_chords in enumerate(section["chords"]):
            bar_start = (bar_index + i) * BAR
            last_bar = i == n_bars - 1
            final_bar = last_bar and section.get("ending", False)

            # Melody: slightly detached so repeated notes are heard.
            if section["melody"] is not None:
                beat = 0.0
                for key, beats in parse_line(section["melody"][i], shift):
                    if key is not None:
                        on_beat = beat == int(beat)
                        add("Melody", bar_start + ticks(beat), ticks(beats) - 30, CH_MELODY, key,
                            (86 if on_beat else 78) - (12 if final_bar else 0))
                    beat += beats

            # Electric piano chords.
            if plays("comp", i):
                comp = "held" if final_bar else section["comp"]
                rhythm = [(0, 4)] if final_bar else COMP_RHYTHMS[comp]
                for n, (beat, beats) in enumerate(rhythm):
                    symbol = chord_at(bar_chords, beat)
                    length = ticks(beats) - (0 if last_bar and beat + beats == 4 else 20)
                    for key in voicing(symbol, 60, shift):
                        add("Chords", bar_start + ticks(beat), length, CH_COMP, key,
                            62 if n == 0 else 54)

            # Pad and strings: held triads, one per chord change. A held seventh a
            # semitone from the root or the third beats against it, and the beats
            # add peaks without adding loudness.
            names = bar_chords.split()
            span = BEATS_PER_BAR / len(names)
            for part, flag, channel, low, velocity in (("Pad", "pad", CH_PAD, 62, 48),
                                                       ("Strings", "strings", CH_STRINGS, 60, 60)):
                if plays(flag, i):
                    for n, symbol in enumerate(names):
                        for key in voicing(symbol, low, shift, tones=3):
                            add(part, bar_start + ticks(n * span), ticks(span), channel, key, velocity)

            # Bass.
            if final_bar:
                root, _ = parse_chord(chord_at(bar_chords, 0), shift)
                add("Bass", bar_start, BAR, CH_BASS, bass_key(root), 80)
            elif plays("bass", i):
                for beat, beats, interval in BASS_RHYTHMS[section["bass"]]:
                    root, _ = parse_chord(chord_at(bar_chords, beat), shift)
                    add("Bass", bar_start + ticks(beat), ticks(beats) - 24, CH_BASS,
                        bass_key(root) + interval, 84 if beat == int(beat) else 72)

            # Arpeggio: up and down the chord in eighth notes.
            if plays("arp", i) and not final_bar:
                for step in range(8):
                    beat = step * 0.5
                    tones = voicing(chord_at(bar_chords, beat), 67, shift)
                    order = tones + [t + 12 for t in tones[:1]]
                    walk = order + order[-2:0:-1]
                    key = walk[step % len(walk)]
                    add("Arpeggio", bar_start + ticks(beat), ticks(0.5) - 40, CH_ARP, key,
                        60 if step % 2 == 0 else 48)

            # Drums.
            if final_bar:
                add("Drums", bar_start, ticks(0.25), CH_DRUMS, CRASH, 60)
                add("Drums", bar_start, ticks(0.25), CH_DRUMS, KICK, 80)
            elif plays("drums", i):
                fill = FILL_SECTIONS.get(section["name"]) if last_bar else None
                first = i == 0 and section["name"] in CRASH_SECTIONS
                for hit in drum_bar(bar_start, section["drums"], fill, first, i):
                    add("Drums", *hit)
        bar_index += n_bars
    return parts, markers, keys, bar_index


def drum_bar(bar_start, style, fill, crash, bar_in_section):
    hits = []   # (beat, key, velocity)
    if crash:
        hits.append((0, CRASH, 66))
    fill_from = {"short": 3.0, "toms": 2.0}.get(fill, 4.0)

    if style == "intro":
        hits += [(0, KICK, 84), (2, KICK, 76)]
        if bar_in_section % 4 >= 2:
            hits += [(1, SNARE, 64), (3, SNARE, 64)]
        for step in range(8):
            hits.append((step * 0.5, HAT, 56 if step % 2 == 0 else 42))
    else:
        hits += [(0, KICK, 88), (1, SNARE, 76), (2, KICK, 82), (3, SNARE, 76)]
        if style != "ride":
            hits.append((2.5, KICK, 70))        # the push before beat 3
        for step in range(8):
            beat = step * 0.5
            if style == "ride":
                hits.append((beat, RIDE, 54 if step % 2 == 0 else 40))
            elif step == 7 and bar_in_section % 2 == 1:
                hits.append((beat, OPEN_HAT, 50))
            else:
                hits.append((beat, HAT, 60 if step % 2 == 0 else 44))
        if style == "groove_tamb":
            hits += [(1, TAMB, 40), (3, TAMB, 40)]

    hits = [h for h in hits if h[0] < fill_from]
    if fill == "short":
        hits += [(3, SNARE, 66), (3.25, SNARE, 56), (3.5, SNARE, 70), (3.75, SNARE, 78),
                 (3, KICK, 76)]
    elif fill == "toms":
        hits += [(2, TOM_HIGH, 70), (2.25, TOM_HIGH, 62), (2.5, TOM_MID, 72),
                 (2.75, TOM_MID, 64), (3, TOM_LOW, 76), (3.25, TOM_LOW, 68),
                 (3.5, SNARE, 76), (3.75, SNARE, 82), (2, KICK, 80), (3.5, KICK, 80)]
    return [(bar_start + ticks(b), ticks(0.25), CH_DRUMS, k, v) for b, k, v in hits]


# ---------------------------------------------------------------------------
# Writing the file
# ---------------------------------------------------------------------------


def vlq(value):
    """MIDI variable-length quantity: 7 bits a byte, high bit set on all but the last."""
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def meta(kind, data):
    return bytes([0xFF, kind]) + vlq(len(data)) + data


def track_chunk(events, end_tick):
    """events: (tick, order, bytes). Note-offs sort before note-ons at the same tick."""
    body = bytearray()
    now = 0
    for tick, _, data in sorted(events, key=lambda e: (e[0], e[1])):
        body += vlq(tick - now) + data
        now = tick
    body += vlq(end_tick - now) + meta(0x2F, b"")
    return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def conductor_track(markers, keys, end_tick):
    tempo = round(60_000_000 / BPM)     # microseconds per quarter note
    events = [
        (0, 0, meta(0x03, b"5th Sunshine")),
        (0, 0, meta(0x58, bytes([4, 2, 24, 8]))),          # 4/4
        (0, 0, meta(0x51, tempo.to_bytes(3, "big"))),
    ]
    events += [(tick, 0, meta(0x59, bytes([KEY_SHARPS[key] & 0xFF, 0]))) for tick, key in keys]
    events += [(tick, 1, meta(0x06, name.encode("ascii"))) for tick, name in markers]
    return track_chunk(events, end_tick)


def fade_out(channel, end_tick):
    """Expression (CC11) falling from full to FADE_TO over the last bar after its
    first beat, in steps of a 32nd note: the held last chord dies away, so what
    still rings when the game stops the piece and starts it again is soft."""
    start, step = end_tick - BAR + PPQ, PPQ // 8
    events = []
    for tick in range(start, end_tick, step):
        value = round(127 - (127 - FADE_TO) * (tick - start + step) / (end_tick - start))
        events.append((tick, 0, bytes([0xB0 | channel, 11, value])))
    return events


def instrument_track(name, channel, program, volume, pan, reverb, chorus, notes, end_tick):
    events = [
        (0, 0, meta(0x03, name.encode("ascii"))),
        (0, 0, bytes([0xC0 | channel, program])),
        (0, 0, bytes([0xB0 | channel, 7, volume])),
        (0, 0, bytes([0xB0 | channel, 11, 127])),
        (0, 0, bytes([0xB0 | channel, 10, pan])),
        (0, 0, bytes([0xB0 | channel, 91, reverb])),
        (0, 0, bytes([0xB0 | channel, 93, chorus])),
    ]
    if channel == CH_DRUMS:
        events.pop(1)       # the drum channel keeps the standard kit
    else:
        events += fade_out(channel, end_tick)
    for start, length, ch, key, velocity in notes:
        if start + length > end_tick:
            raise ValueError(f"{name}: note {key} at tick {start} runs past the end")
        events.append((start, 2, bytes([0x90 | ch, key, velocity])))
        events.append((start + length, 1, bytes([0x80 | ch, key, 0])))
    return track_chunk(events, end_tick)


def build_midi():
    parts, markers, keys, n_bars = build_parts()
    end_tick = n_bars * BAR
    chunks = [conductor_track(markers, keys, end_tick)]
    for name, channel, program, volume, pan, reverb, chorus in TRACK_SETUP:
        chunks.append(instrument_track(name, channel, program, volume, pan, reverb, chorus,
                                       parts[name], end_tick))
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(chunks), PPQ)
    return header + b"".join(chunks)

# ---------------------------------------------------------------------------
# Reading it back
# ---------------------------------------------------------------------------


def read_vlq(data, pos):
    value = 0
    for _ in range(4):
        byte = data[pos]
        pos += 1
        value = (value << 7) | (byte & 0x7F)
        if not byte & 0x80:
            return value, pos
    raise ValueError("variable-length quantity longer than 4 bytes")


def read_midi(data):
    """Parse a Standard MIDI File; returns (format, division, tracks).

    Each track is a list of (absolute tick, event) where event is
    ('meta', type, bytes) / ('sysex', bytes) / ('midi', status, data bytes).
    """
    if data[:4] != b"MThd":
        raise ValueError("no MThd header")
    length, fmt, n_tracks, division = struct.unpack(">IHHH", data[4:14])
    if length != 6 or division & 0x8000:
        raise ValueError("unexpected header")
    pos = 8 + length
    tracks = []
    for _ in range(n_tracks):
        if data[pos:pos + 4] != b"MTrk":
            raise ValueError(f"expected MTrk at byte {pos}")
        (size,) = struct.unpack(">I", data[pos + 4:pos + 8])
        pos += 8
        end = pos + size
        if end > len(data):
            raise ValueError("track chunk runs past the end of the file")
        tick, status, events = 0, None, []
        while pos < end:
            delta, pos = read_vlq(data, pos)
            tick += delta
            byte = data[pos]
            if byte == 0xFF:
                kind = data[pos + 1]
                n, pos = read_vlq(data, pos + 2)
                events.append((tick, ("meta", kind, data[pos:pos + n])))
                pos += n
            elif byte in (0xF0, 0xF7):
                n, pos = read_vlq(data, pos + 1)
                events.append((tick, ("sysex", data[pos:pos + n])))
                pos += n
            else:
                if byte & 0x80:
                    status = byte
                    pos += 1
                elif status is None:
                    raise ValueError("running status without a status byte")
                n = 1 if status & 0xF0 in (0xC0, 0xD0) else 2
                events.append((tick, ("midi", status, data[pos:pos + n])))
                pos += n
        if pos != end:
            raise ValueError("track chunk length does not match its events")
        tracks.append(events)
    if pos != len(data):
        raise ValueError("trailing bytes after the last track")
    return fmt, division, tracks


def check_midi(data):
    """Checks the file and returns a summary dict; raises ValueError on a problem."""
    fmt, division, tracks = read_midi(data)
    tempos = []
    end_ticks, last_note_off, programs = [], 0, {}
    notes_per_channel, max_velocity = {}, 0
    for index, events in enumerate(tracks):
        if not events or events[-1][1][:2] != ("meta", 0x2F):
            raise ValueError(f"track {index} does not end with End of Track")
        if any(e[1][:2] == ("meta", 0x2F) for e in events[:-1]):
            raise ValueError(f"track {index} has End of Track before its end")
        end_ticks.append(events[-1][0])
        sounding = {}
        for tick, event in events:
            if event[0] == "meta" and event[1] == 0x51:
                tempos.append((tick, int.from_bytes(event[2], "big")))
            if event[0] != "midi":
                continue
            status, body = event[1], event[2]
            channel, kind = status & 0x0F, status & 0xF0
            if kind == 0xC0:
                programs[channel] = body[0]
            elif kind == 0x90 and body[1] > 0:
                key = (channel, body[0])
                if sounding.get(key):
                    raise ValueError(f"track {index}: note {key} struck again while on")
                sounding[key] = True
                notes_per_channel[channel] = notes_per_channel.get(channel, 0) + 1
                max_velocity = max(max_velocity, body[1])
            elif kind in (0x80, 0x90):
                key = (channel, body[0])
                if not sounding.get(key):
                    raise ValueError(f"track {index}: note-off for {key} that is not on")
                sounding[key] = False
                last_note_off = max(last_note_off, tick)
        if any(sounding.values()):
            raise ValueError(f"track {index} leaves notes hanging")
    if not tempos:
        raise ValueError("no tempo event")
    end_tick = max(end_ticks)
    # Seconds from the tempo map.
    seconds, now, tempo = 0.0, 0, 500_000
    for tick, value in sorted(tempos) + [(end_tick, None)]:
        seconds += (tick - now) * tempo / division / 1e6
        now = tick
        if value is not None:
            tempo = value
    return {
        "format": fmt, "division": division, "tracks": len(tracks),
        "end_ticks": end_ticks, "last_note_off": last_note_off,
        "seconds": seconds, "programs": programs,
        "notes_per_channel": notes_per_channel, "max_velocity": max_velocity,
    }


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else OUT_FILE
    data = build_midi()
    info = check_midi(data)
    if len(set(info["end_ticks"])) != 1:
        raise SystemExit(f"tracks end at different ticks: {info['end_ticks']}")
    if info["end_ticks"][0] - info["last_note_off"] > PPQ // 4:
        raise SystemExit("silent tail before the end of the tracks")
    low, high = SECONDS_RANGE
    if not low <= info["seconds"] <= high:
        raise SystemExit(f"duration {info['seconds']:.1f} s is outside {low}-{high} s")
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(data)
    print(f"wrote {out} ({len(data)} bytes)")
    print(f"format {info['format']}, {info['tracks']} tracks, {info['division']} ticks/quarter,"
          f" {BPM} BPM, {info['end_ticks'][0] // BAR} bars")
    print(f"notes per channel (1-based): "
          + ", ".join(f"ch{c + 1}={n}" for c, n in sorted(info["notes_per_channel"].items())))
    print(f"programs (0-based GM): "
          + ", ".join(f"ch{c + 1}={p}" for c, p in sorted(info["programs"].items())))
    print(f"max velocity {info['max_velocity']}, last note-off at tick {info['last_note_off']},"
          f" End of Track at tick {info['end_ticks'][0]}")
    print(f"duration {info['seconds']:.2f} s")


if __name__ == "__main__":
    main()
