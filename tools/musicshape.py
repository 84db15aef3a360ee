"""The form of the background music, read from its MIDI file in plain Python:
what can be checked without rendering it. tools/measure_audio.py prints and
checks these beside the rendered figures; the test music_shape checks the
shipped file with them.

- length: seconds from the start to the end of the last track, by the tempo map.
- sections: the markers, each with its first bar and its start and end in seconds.
- key lift: the key signature of the last section that is not the outro, against
  the piece's first one, and how well the notes of that section fit its key.
- lead rests: the share of bars in which the lead plays no note at all.
- opening motif: the lead's first few notes as steps and rhythm (the same figure
  played higher or lower counts too); every place where it starts again, and how
  often it is heard in a run of a given length when the piece loops.
- final chord: the notes that start last and sound at the end, against the key's
  tonic.
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import make_music  # noqa: E402

DRUM_CHANNEL = 9
LEAD_TRACK = "Melody"
MOTIF_NOTES = 5
MAJOR_SCALE = (0, 2, 4, 5, 7, 9, 11)
# Sections around the main ones: the parts of the piece that are not its verses,
# bridge and choruses.
FRAMING_SECTIONS = ("Intro", "Interlude", "Breakdown", "Outro")
# Circle of fifths: the tonic of a major key with so many sharps (negative: flats).
TONIC_OF_SHARPS = {n: (7 * n) % 12 for n in range(-7, 8)}
NOTE_NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]


class Note:
    __slots__ = ("start", "end", "channel", "key", "velocity", "track")

    def __init__(self, start, end, channel, key, velocity, track):
        self.start, self.end, self.channel = start, end, channel
        self.key, self.velocity, self.track = key, velocity, track


class Piece:
    """A MIDI file's notes, markers, key signatures and tempo map."""

    def __init__(self, data):
        _, self.ppq, tracks = make_music.read_midi(data)
        self.notes, self.markers, self.keys, self.tempos, self.track_names = [], [], [], [], []
        self.end_tick = 0
        for index, events in enumerate(tracks):
            name, sounding = f"track {index}", {}
            for tick, event in events:
                self.end_tick = max(self.end_tick, tick)
                if event[0] == "meta":
                    kind, payload = event[1], event[2]
                    if kind == 0x03 and name.startswith("track "):
                        name = payload.decode("latin-1")
                    elif kind == 0x06:
                        self.markers.append((tick, payload.decode("latin-1")))
                    elif kind == 0x59:
                        sharps = payload[0] - 256 if payload[0] > 127 else payload[0]
                        self.keys.append((tick, sharps))
                    elif kind == 0x51:
                        self.tempos.append((tick, int.from_bytes(payload, "big")))
                elif event[0] == "midi":
                    status, body = event[1], event[2]
                    channel, kind = status & 0x0F, status & 0xF0
                    if kind == 0x90 and body[1] > 0:
                        sounding[(channel, body[0])] = (tick, body[1])
                    elif kind in (0x80, 0x90) and (channel, body[0]) in sounding:
                        start, velocity = sounding.pop((channel, body[0]))
                        self.notes.append(Note(start, tick, channel, body[0], velocity, name))
            self.track_names.append(name)
        self.notes.sort(key=lambda n: (n.start, n.key))
        self.markers.sort()
        self.keys.sort()
        self.tempos.sort()

    @classmethod
    def read(cls, path):
        return cls(Path(path).read_bytes())

    @property
    def bar_ticks(self):
        return self.ppq * 4

    def seconds_at(self, tick):
        seconds, now, tempo = 0.0, 0, 500_000
        for at, value in self.tempos:
            if at >= tick:
                break
            seconds += (at - now) * tempo / self.ppq / 1e6
            now, tempo = at, value
        return seconds + (tick - now) * tempo / self.ppq / 1e6

    def length_seconds(self):
        return self.seconds_at(self.end_tick)

    def bars(self):
        return -(-self.end_tick // self.bar_ticks)

    def sections(self):
        """(name, start tick, end tick) of every marked section."""
        bounds = self.markers + [(self.end_tick, None)]
        return [(name, start, end) for (start, name), (end, _) in zip(bounds, bounds[1:])]

    def key_at(self, tick):
        """The tonic pitch class of the major key in force at a tick."""
        sharps = 0
        for at, value in self.keys:
            if at > tick:
                break
            sharps = value
        return TONIC_OF_SHARPS[sharps]

    def lead_notes(self):
        return [n for n in self.notes if n.track == LEAD_TRACK]


def main_sections(piece):
    return [s for s in piece.sections() if not s[0].startswith(FRAMING_SECTIONS)]


def scale_fit(notes, tonic):
    """The share of the pitched notes that belong to the major scale on tonic."""
    pitched = [n for n in notes if n.channel != DRUM_CHANNEL]
    if not pitched:
        return 0.0
    return sum((n.key - tonic) % 12 in MAJOR_SCALE for n in pitched) / len(pitched)


def key_lift(piece):
    """(semitones up from the first key to the key of the last main section,
    share of that section's notes in its key, share of them in the first key)."""
    sections = main_sections(piece)
    if not sections:
        return 0, 0.0, 0.0
    _, start, end = sections[-1]
    first, last = piece.key_at(0), piece.key_at(start)
    notes = [n for n in piece.notes if start <= n.start < end]
    return (last - first) % 12, scale_fit(notes, last), scale_fit(notes, first)


def lead_rest_share(piece):
    """The share of the piece's bars in which no note of the lead sounds."""
    bar = piece.bar_ticks
    playing = set()
    for n in piece.lead_notes():
        playing.update(range(n.start // bar, (max(n.end, n.start + 1) - 1) // bar + 1))
    total = piece.bars()
    return (total - len(playing & set(range(total)))) / total if total else 0.0


def figure(notes):
    """Steps in semitones and the distances between onsets of a run of notes."""
    return (tuple(b.key - a.key for a, b in zip(notes, notes[1:])),
            tuple(b.start - a.start for a, b in zip(notes, notes[1:])))


def motif_starts(piece, length=MOTIF_NOTES):
    """Ticks at which the lead's opening figure starts, the opening itself included."""
    lead = piece.lead_notes()
    if len(lead) < length:
        return []
    opening = figure(lead[:length])
    return [lead[i].start for i in range(len(lead) - length + 1)
            if figure(lead[i:i + length]) == opening]


def motif_count_in_run(piece, run_seconds, gap_seconds=0.0):
    """How often the opening figure starts in a run of run_seconds when the piece
    loops with gap_seconds of silence between its ends and its starts."""
    period = piece.length_seconds() + gap_seconds
    starts = [piece.seconds_at(t) for t in motif_starts(piece)]
    count, offset = 0, 0.0
    while offset < run_seconds:
        count += sum(1 for s in starts if offset + s < run_seconds)
        offset += period
    return count


def final_chord(piece):
    """The pitched notes that start last and sound to the end: the piece's last
    chord, lowest first."""
    pitched = [n for n in piece.notes if n.channel != DRUM_CHANNEL]
    if not pitched:
        return []
    last_end = max(n.end for n in pitched)
    ringing = [n for n in pitched if n.end == last_end]
    last_start = max(n.start for n in ringing)
    return sorted((n for n in ringing if n.start == last_start), key=lambda n: n.key)


def ends_on_tonic(piece):
    """True when the last chord's lowest note and the lead's last note are the
    tonic of the closing key and every note of the chord is in its tonic triad."""
    chord = final_chord(piece)
    if not chord:
        return False
    tonic = piece.key_at(piece.end_tick)
    lead = piece.lead_notes()
    triad = {tonic, (tonic + 4) % 12, (tonic + 7) % 12}
    return (chord[0].key % 12 == tonic and all(n.key % 12 in triad for n in chord)
            and bool(lead) and lead[-1].key % 12 == tonic)


def min_motif_distance_bars(piece):
    starts = motif_starts(piece)
    gaps = [b - a for a, b in zip(starts, starts[1:])]
    return min(gaps) / piece.bar_ticks if gaps else float(piece.bars())


# What the piece must meet, and the run in which the opening figure is counted.
LENGTH_RANGE = make_music.SECONDS_RANGE
LIFT_RANGE = (1, 2)             # a semitone or a whole tone up
LIFT_FIT = 0.9                  # the lifted section's notes in the new key
LEAD_REST_MIN = 0.30
MANIA_RUN_SECONDS = 300
MOTIF_MAX_IN_RUN = 6
MOTIF_MIN_DISTANCE_BARS = 16


def checks(piece):
    """(name, figure as text, passed) of every check on the form."""
    seconds = piece.length_seconds()
    lift, fit_new, fit_old = key_lift(piece)
    rests = lead_rest_share(piece)
    in_run = motif_count_in_run(piece, MANIA_RUN_SECONDS)
    distance = min_motif_distance_bars(piece)
    chord = final_chord(piece)
    closing = NOTE_NAMES[piece.key_at(piece.end_tick)]
    chord_text = " ".join(f"{NOTE_NAMES[n.key % 12]}{n.key // 12 - 1}" for n in chord)
    return [
        ("length", f"{seconds:.1f} s ({piece.bars()} bars), wanted {LENGTH_RANGE[0]}-{LENGTH_RANGE[1]} s",
         LENGTH_RANGE[0] <= seconds <= LENGTH_RANGE[1]),
        ("key lift", f"+{lift} semitones into the last main section, {100 * fit_new:.0f} % of its notes"
                     f" in the new key ({100 * fit_old:.0f} % in the first key)",
         LIFT_RANGE[0] <= lift <= LIFT_RANGE[1] and fit_new >= LIFT_FIT and fit_new > fit_old),
        ("lead rests", f"no lead note in {100 * rests:.0f} % of the bars, wanted at least"
                       f" {100 * LEAD_REST_MIN:.0f} %", rests >= LEAD_REST_MIN),
        ("opening motif", f"{len(motif_starts(piece))} a loop, {in_run} times in a {MANIA_RUN_SECONDS} s run"
                          f" (at most {MOTIF_MAX_IN_RUN}), at least {distance:.0f} bars apart"
                          f" (wanted {MOTIF_MIN_DISTANCE_BARS})",
         in_run <= MOTIF_MAX_IN_RUN and distance >= MOTIF_MIN_DISTANCE_BARS),
        ("ending", f"last chord {chord_text or 'none'}, key of {closing} major", ends_on_tonic(piece)),
    ]
