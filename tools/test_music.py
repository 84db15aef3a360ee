"""Tests of the background music's form: the shipped file is the one the tool
writes and keeps its targets, and the measures of tools/musicshape.py find what
they should in small pieces written here."""
import unittest
from pathlib import Path

import make_music as mm
import musicshape as ms

MUSIC = Path(__file__).resolve().parent.parent / "data" / "5thSunshine.mid"
PPQ = 480
BAR = 4 * PPQ
D, E, A = 62, 64, 69   # D4, E4, A4


def piece(lead=(), others=(), keys=((0, 2),), markers=((0, "Intro"),), bars=None):
    """A format-1 file at 120 BPM: lead and others are (start beat, beats, key) notes;
    keys are (bar, sharps) key signatures; markers (bar, name)."""
    def notes(track, channel):
        events = []
        for start, beats, key in track:
            on, off = round(start * PPQ), round((start + beats) * PPQ)
            events += [(on, 2, bytes([0x90 | channel, key, 80])), (off, 1, bytes([0x80 | channel, key, 0]))]
        return events
    last = max([round((s + b) * PPQ) for s, b, _ in list(lead) + list(others)] + [0])
    end = bars * BAR if bars else last
    conductor = [(0, 0, mm.meta(0x51, (500_000).to_bytes(3, "big")))]
    conductor += [(bar * BAR, 0, mm.meta(0x59, bytes([sharps & 0xFF, 0]))) for bar, sharps in keys]
    conductor += [(bar * BAR, 1, mm.meta(0x06, name.encode())) for bar, name in markers]
    melody = [(0, 0, mm.meta(0x03, b"Melody"))] + notes(lead, 0)
    chords = [(0, 0, mm.meta(0x03, b"Chords"))] + notes(others, 1)
    chunks = [mm.track_chunk(events, end) for events in (conductor, melody, chords)]
    return ms.Piece(b"MThd" + bytes([0, 0, 0, 6, 0, 1, 0, 3]) + PPQ.to_bytes(2, "big") + b"".join(chunks))


def line(start, keys_and_beats):
    """Consecutive notes from a start beat."""
    out, beat = [], start
    for key, beats in keys_and_beats:
        out.append((beat, beats, key))
        beat += beats
    return out


OPENING = [(A, 0.5), (D + 12, 0.5), (E + 12, 0.5), (D + 16, 1), (A + 12, 1)]


class ShippedMusicTest(unittest.TestCase):
    def test_the_file_is_what_the_tool_writes(self):
        self.assertEqual(MUSIC.read_bytes(), mm.build_midi(),
                         "data/5thSunshine.mid differs from tools/make_music.py's output")

    def test_the_form_meets_its_targets(self):
        for name, text, passed in ms.checks(ms.Piece.read(MUSIC)):
            with self.subTest(name):
                self.assertTrue(passed, f"{name}: {text}")


class MotifTest(unittest.TestCase):
    CASES = [
        # name, the figure played again at bar 4, how often the opening is found
        ("the same figure", OPENING, 2),
        ("the figure a fourth higher", [(k + 5, b) for k, b in OPENING], 2),
        ("one step changed", OPENING[:3] + [(D + 17, 1), (A + 12, 1)], 1),
        ("the rhythm changed", [(k, 1) for k, _ in OPENING], 1),
    ]

    def test_the_opening_figure_is_found_again_only_when_it_recurs(self):
        for name, again, want in self.CASES:
            with self.subTest(name):
                p = piece(line(0, OPENING) + line(16, again), bars=8)
                self.assertEqual(len(ms.motif_starts(p)), want)

    def test_a_run_counts_every_loop_it_reaches(self):
        # 8 bars of 2 s at 120 BPM: 16 s a loop, the figure at 0 s and 8 s
        p = piece(line(0, OPENING) + line(16, OPENING), bars=8)
        self.assertAlmostEqual(p.length_seconds(), 16.0)
        for run, gap, want in [(16, 0, 2), (20, 0, 3), (24.5, 0, 4), (24.5, 1, 3)]:
            with self.subTest(run=run, gap=gap):
                self.assertEqual(ms.motif_count_in_run(p, run, gap), want)


class LeadRestTest(unittest.TestCase):
    def test_rest_share(self):
        cases = [
            ("a note in every other bar", [(b * 4, 1, D) for b in range(0, 10, 2)], 0.5),
            ("a note held over a bar line sounds in both bars", [(3, 2, D)], 0.8),
            ("a note that ends on the bar line", [(0, 4, D)], 0.9),
            ("no lead at all", [], 1.0),
        ]
        for name, lead, want in cases:
            with self.subTest(name):
                self.assertAlmostEqual(ms.lead_rest_share(piece(lead, bars=10)), want)


class KeyAndEndingTest(unittest.TestCase):
    def lifted(self, sharps, transpose):
        """Verse in D, chorus at bar 2 with the given key signature and its notes moved."""
        scale = [D, E, 66, 67, A, 71, 73]
        notes = [(i, 1, k) for i, k in enumerate(scale)] + [(8 + i, 1, k + transpose) for i, k in enumerate(scale)]
        return piece(notes, keys=[(0, 2), (2, sharps)], markers=[(0, "Verse"), (2, "Chorus")], bars=4)

    def test_key_lift(self):
        cases = [("a whole tone up", 4, 2, 2, True), ("a semitone up", -3, 1, 1, True),
                 ("the key signature alone", 4, 0, 2, False), ("no change", 2, 0, 0, False)]
        for name, sharps, transpose, want_lift, fits in cases:
            with self.subTest(name):
                lift, fit_new, fit_old = ms.key_lift(self.lifted(sharps, transpose))
                self.assertEqual(lift, want_lift)
                self.assertEqual(fit_new >= ms.LIFT_FIT and fit_new > fit_old, fits)

    def test_ending(self):
        cases = [
            ("tonic chord, tonic on top", [D - 12, 66, A], D + 12, True),
            ("dominant chord", [A - 12, 73, E + 12], E + 12, False),
            ("tonic chord over its third", [66 - 12, A, D + 12], D + 12, False),
            ("tonic chord, the lead on the fifth", [D - 12, 66, A], A + 12, False),
        ]
        for name, chord, lead_last, want in cases:
            with self.subTest(name):
                p = piece([(0, 2, D + 12), (4, 3.5, lead_last)],
                          [(0, 4, k) for k in (D, 66, A)] + [(4, 4, k) for k in chord], bars=2)
                self.assertEqual(ms.ends_on_tonic(p), want)


if __name__ == "__main__":
    unittest.main()
