"""Measures of a short sound, in plain Python: the key sounds' maker checks its
output with them, their test checks the shipped files, and tools/measure_audio.py
reports them beside the music.

Samples are floats with full scale 1.0 (a 16-bit sample s is s / 32768).

- peak_dbfs: the largest absolute sample, in dB of full scale.
- a_weighted_db: the RMS over the whole sound after the A-weighting of
  IEC 61672 (0 dB at 1 kHz), in dB of full scale: dB(A) on the file's scale. The
  weighting is applied to the spectrum of the zero-padded sound, so a short
  sound loses no energy at its ends.
- fundamental_hz: the lowest strong partial, found on the spectrum and then
  refined to a hundredth of a hertz on the exact transform of the windowed
  sound, so that the pitch of a tone of 50 ms is known to well under a cent.
- band_share: the share of the sound's energy between two frequencies.
- note_name: "D6 +3 cents" for a frequency.
"""
import cmath
import math
import struct
import wave

RATE = 44100
FULL_SCALE = 32768.0
A4_HZ = 440.0
NOTE_NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]


def read_wav(path):
    """The first channel of a 16-bit PCM WAV file at 44100 Hz, as floats."""
    with wave.open(str(path), "rb") as w:
        channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
        if width != 2 or rate != RATE:
            raise ValueError(f"{path}: not 16-bit PCM at {RATE} Hz")
        frames = w.readframes(w.getnframes())
    samples = struct.unpack(f"<{len(frames) // 2}h", frames)
    return [s / FULL_SCALE for s in samples[::channels]]


def db(value):
    return 20 * math.log10(max(value, 1e-12))


def peak_dbfs(samples):
    return db(max(abs(s) for s in samples))


def a_weight(f):
    """The A-weighting's gain (not in dB) at f Hz; works on floats and on numpy arrays."""
    f2 = f * f
    ra = (12194.0 ** 2 * f2 * f2) / ((f2 + 20.6 ** 2) * ((f2 + 107.7 ** 2) * (f2 + 737.9 ** 2)) ** 0.5
                                     * (f2 + 12194.0 ** 2))
    return ra * 10 ** (2.0 / 20)


def fft(values):
    """The discrete Fourier transform of a list whose length is a power of two."""
    n = len(values)
    out = [complex(v) for v in values]
    j = 0
    for i in range(1, n):  # bit-reversed order
        bit = n >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j |= bit
        if i < j:
            out[i], out[j] = out[j], out[i]
    size = 2
    while size <= n:
        step = cmath.exp(-2j * math.pi / size)
        half = size // 2
        twiddles = [step ** k for k in range(half)]
        for start in range(0, n, size):
            for k in range(half):
                a, b = out[start + k], out[start + k + half] * twiddles[k]
                out[start + k], out[start + k + half] = a + b, a - b
        size *= 2
    return out


def spectrum(samples, padded_length=None):
    """(frequencies, energies) of the bins 0 .. n/2 of the zero-padded sound; the
    energies add up to the sound's energy (sum of squared samples)."""
    n = padded_length or 1 << max(len(samples) - 1, 1).bit_length()
    bins = fft(list(samples) + [0.0] * (n - len(samples)))
    freqs, energies = [], []
    for k in range(n // 2 + 1):
        share = 1.0 if k in (0, n // 2) else 2.0  # the mirrored bins count once more
        freqs.append(k * RATE / n)
        energies.append(share * abs(bins[k]) ** 2 / n)
    return freqs, energies


def a_weighted_db(samples):
    freqs, energies = spectrum(samples)
    weighted = sum(e * a_weight(f) ** 2 for f, e in zip(freqs, energies))
    return 10 * math.log10(max(weighted / len(samples), 1e-24))


def band_share(samples, low_hz, high_hz):
    freqs, energies = spectrum(samples)
    return sum(e for f, e in zip(freqs, energies) if low_hz <= f <= high_hz) / sum(energies)


def magnitude_at(samples, f):
    """|X(f)| of the exact transform of the Hann-windowed sound at any frequency. The
    window's narrow skirts keep a weak partial's peak where it is: without it, the
    skirts of strong partials nearby pull it by several cents."""
    n = len(samples)
    w = -2j * math.pi * f / RATE
    step, turn, total = cmath.exp(w), 1.0 + 0j, 0j
    for i, s in enumerate(samples):
        total += s * (0.5 - 0.5 * math.cos(2 * math.pi * i / max(n - 1, 1))) * turn
        turn *= step
    return abs(total)


def _refine(samples, f, half_width):
    """The frequency of the largest magnitude within f +- half_width (golden section)."""
    ratio = (math.sqrt(5) - 1) / 2
    a, b = f - half_width, f + half_width
    c, d = b - ratio * (b - a), a + ratio * (b - a)
    mc, md = magnitude_at(samples, c), magnitude_at(samples, d)
    while b - a > 0.01:
        if mc > md:
            b, d, md = d, c, mc
            c = b - ratio * (b - a)
            mc = magnitude_at(samples, c)
        else:
            a, c, mc = c, d, md
            d = a + ratio * (b - a)
            md = magnitude_at(samples, d)
    return (a + b) / 2


def fundamental_hz(samples, low_hz=50.0, high_hz=5000.0, strong=0.25):
    """The lowest partial whose magnitude is at least strong times the strongest's."""
    n = 1 << 15
    freqs, energies = spectrum(samples, n)
    resolution = RATE / n
    band = [k for k, f in enumerate(freqs) if low_hz <= f <= high_hz]
    top = max(band, key=lambda k: energies[k])
    best = _refine(samples, freqs[top], resolution)
    top_magnitude = magnitude_at(samples, best)
    for divisor in (4, 3, 2):  # the lowest candidate first
        candidate = best / divisor
        if candidate < low_hz:
            continue
        # A real partial under the top one is a local peak near candidate.
        refined = _refine(samples, candidate, candidate * 0.03)
        if abs(refined - candidate) < candidate * 0.029 and magnitude_at(samples, refined) >= strong * top_magnitude:
            return refined
    return best


def note_name(f):
    """The nearest equal-tempered note (A4 = 440 Hz) and the distance to it in cents."""
    semitones = 12 * math.log2(f / A4_HZ)
    nearest = round(semitones)
    cents = round(100 * (semitones - nearest))
    midi = 69 + nearest
    return f"{NOTE_NAMES[midi % 12]}{midi // 12 - 1} {cents:+d} cents"


def cents_from(f, reference_hz):
    return 1200 * math.log2(f / reference_hz)


def note_hz(name):
    """The frequency of a note such as "D6" or "A#3"."""
    pitch, octave = name[:-1], int(name[-1])
    midi = 12 * (octave + 1) + NOTE_NAMES.index(pitch)
    return A4_HZ * 2 ** ((midi - 69) / 12)
