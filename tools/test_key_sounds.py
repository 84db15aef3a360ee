"""Tests of the sound measures and of the key sounds shipped in data/."""
import math
import unittest
from pathlib import Path

import soundmeasure as sm

DATA = Path(__file__).resolve().parent.parent / "data"
RATE = sm.RATE


def tone(partials, ms=60, decay_ms=25):
    """A decaying sum of sines: partials are (Hz, amplitude) pairs."""
    n = round(ms * RATE / 1000)
    return [math.exp(-i / (decay_ms * RATE / 1000)) * sum(a * math.sin(2 * math.pi * f * i / RATE)
                                                          for f, a in partials)
            for i in range(n)]


class MeasureTest(unittest.TestCase):
    def test_a_weighting_follows_the_standard_curve(self):
        # dB at the frequencies of the IEC 61672 table
        for hz, want in [(100.0, -19.1), (500.0, -3.2), (1000.0, 0.0), (2000.0, 1.2), (10000.0, -2.5)]:
            with self.subTest(hz=hz):
                self.assertAlmostEqual(sm.db(sm.a_weight(hz)), want, delta=0.05)

    def test_levels_of_steady_tones(self):
        n = RATE // 10
        sine_1k = [0.5 * math.sin(2 * math.pi * 1000 * i / RATE) for i in range(n)]
        sine_100 = [0.5 * math.sin(2 * math.pi * 100 * i / RATE) for i in range(n)]
        self.assertAlmostEqual(sm.peak_dbfs(sine_1k), -6.02, delta=0.01)
        self.assertAlmostEqual(sm.a_weighted_db(sine_1k), -9.03, delta=0.05)
        self.assertAlmostEqual(sm.a_weighted_db(sine_100), -9.03 - 19.1, delta=0.1)

    def test_band_share(self):
        mixed = tone([(500.0, 1.0), (2000.0, 1.0)])
        self.assertAlmostEqual(sm.band_share(tone([(2000.0, 1.0)]), 1000, 3000), 1.0, delta=0.01)
        self.assertAlmostEqual(sm.band_share(tone([(500.0, 1.0)]), 1000, 3000), 0.0, delta=0.01)
        self.assertAlmostEqual(sm.band_share(mixed, 1000, 3000), 0.5, delta=0.02)

    def test_fundamental(self):
        cases = [
            ("a pure tone", [(1174.66, 1.0)], 1174.66),
            ("a tone with its octave", [(880.0, 1.0), (1760.0, 0.5)], 880.0),
            ("a buzz whose third harmonic is the strongest", [(220.0, 0.3), (440.0, 0.5), (660.0, 1.0)], 220.0),
            ("no partial under the tone", [(1500.0, 1.0)], 1500.0),
        ]
        for name, partials, want in cases:
            with self.subTest(name):
                self.assertLess(abs(sm.cents_from(sm.fundamental_hz(tone(partials)), want)), 1.0)

    def test_note_names(self):
        for hz, want in [(440.0, "A4 +0 cents"), (1174.66, "D6 +0 cents"), (1289.0, "E6 -39 cents"),
                         (1760.0, "A6 +0 cents")]:
            with self.subTest(hz=hz):
                self.assertEqual(sm.note_name(hz), want)
        self.assertAlmostEqual(sm.note_hz("D6"), 1174.66, delta=0.01)


class ShippedKeySoundsTest(unittest.TestCase):
    """The accept sound is soft and in the music's key; a miss is heard better than a hit,
    also on a laptop's speaker."""

    @classmethod
    def setUpClass(cls):
        cls.pa = sm.read_wav(DATA / "pa.wav")
        cls.bu = sm.read_wav(DATA / "bu.wav")

    def test_accept_sound_peaks_at_minus_20_dbfs(self):
        self.assertAlmostEqual(sm.peak_dbfs(self.pa), -20.0, delta=0.5)

    def test_accept_sound_is_tuned_to_the_music(self):
        pitch = sm.fundamental_hz(self.pa)
        off = min(abs(sm.cents_from(pitch, sm.note_hz(note))) for note in ("D6", "A6"))
        self.assertLessEqual(off, 10.0, f"{pitch:.1f} Hz is {sm.note_name(pitch)}")

    def test_miss_is_louder_than_a_hit(self):
        self.assertGreaterEqual(sm.a_weighted_db(self.bu) - sm.a_weighted_db(self.pa), 2.0)

    def test_miss_has_its_energy_where_a_laptop_speaker_plays(self):
        self.assertGreaterEqual(sm.band_share(self.bu, 1000, 3000), 0.5)

    def test_both_are_short_and_leave_headroom(self):
        for name, samples in [("pa", self.pa), ("bu", self.bu)]:
            with self.subTest(name):
                self.assertLess(len(samples), RATE // 10)
                self.assertLess(sm.peak_dbfs(samples), -3.0)


if __name__ == "__main__":
    unittest.main()
