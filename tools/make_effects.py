#!/usr/bin/env python3
"""Synthesize the key sounds data/pa.wav and data/bu.wav.

Usage:
    python3 tools/make_effects.py            # writes data/pa.wav and data/bu.wav
    python3 tools/make_effects.py OUT_DIR    # writes OUT_DIR/pa.wav and OUT_DIR/bu.wav

pa.wav  key accepted: a 60 ms soft "pa", a sine gliding from 1.35 kHz down
        to 1.2 kHz with a little second harmonic, 4 ms attack, exponential
        decay. Heard 5 to 8 times a second, so it stays below 2 kHz, where
        hearing is most sensitive, and peaks at -12 dBFS.
bu.wav  key missed: an 80 ms buzz, a tone sliding from 270 Hz down to 230 Hz
        with all harmonics up to about 3 kHz, so that laptop speakers, which
        hardly play anything under 200 Hz, still sound it; peak -8.5 dBFS. It
        decays fast and is silent before 100 ms, so the next key never cuts
        it off in the middle.

Both are 44100 Hz, 16-bit signed PCM, mono. With the music rendered at the
game's gain they sound 6 to 8 dB above it (tools/measure_audio.py). The
envelopes start at exactly zero and fade to exactly zero, so there is no click
at either end. The script prints a few measurements of each file (duration,
peak, RMS, end samples, DC offset, dominant frequency) and stops with an
error if one is out of range. Output is deterministic.
"""
import math
import struct
import sys
import wave
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
OUT_DIR = ROOT / "data"

RATE = 44100
FULL_SCALE = 32767


def raised_cosine(x):
    """0 -> 0, 1 -> 1, with zero slope at both ends."""
    return 0.5 - 0.5 * math.cos(math.pi * min(max(x, 0.0), 1.0))


def envelope(i, n, attack, decay_tau, release):
    """Attack, exponential decay, then a short fade that lands on zero at the last sample."""
    t = i / RATE
    level = raised_cosine(t / attack) * math.exp(-max(t - attack, 0.0) / decay_tau)
    samples_left = n - 1 - i
    if samples_left < release * RATE:
        level *= raised_cosine(samples_left / (release * RATE))
    return level


def glide(i, n, start_hz, end_hz):
    """Exponential pitch slide from start_hz to end_hz over n samples."""
    return start_hz * (end_hz / start_hz) ** (i / max(n - 1, 1))


def make_pa():
    n = round(0.060 * RATE)
    out, env, phase = [], [], 0.0
    for i in range(n):
        freq = glide(i, n, 1350.0, 1200.0)
        env.append(envelope(i, n, attack=0.004, decay_tau=0.022, release=0.008))
        out.append((math.sin(phase) + 0.18 * math.sin(2 * phase)) * env[-1])
        phase += 2 * math.pi * freq / RATE
    return remove_dc(out, env)


def make_bu():
    n = round(0.080 * RATE)
    out, env, phase = [], [], 0.0
    # Every harmonic (a sawtooth's 1/k), rolled off above about 3 kHz so the
    # top does not rasp; the fundamental's neighbours carry the buzz.
    harmonics = [(k, (1.0 / k) * math.exp(-(k - 1) / 8.0)) for k in range(1, 13)]
    for i in range(n):
        freq = glide(i, n, 270.0, 230.0)
        env.append(envelope(i, n, attack=0.002, decay_tau=0.012, release=0.015))
        out.append(sum(w * math.sin(k * phase) for k, w in harmonics) * env[-1])
        phase += 2 * math.pi * freq / RATE
    return remove_dc(out, env)


def remove_dc(signal, env):
    """Cancel the small DC a decaying tone picks up (its first half-wave is the
    loudest) by subtracting a scaled copy of the envelope, which keeps both ends
    at zero where plain mean removal would not."""
    c = sum(signal) / sum(env)
    return [x - c * e for x, e in zip(signal, env)]


def to_pcm(signal, peak_dbfs):
    """Scale so the peak sits at peak_dbfs and round to 16-bit integers."""
    top = max(abs(x) for x in signal)
    scale = 10 ** (peak_dbfs / 20) * FULL_SCALE / top
    return [round(x * scale) for x in signal]


def write_wav(path, samples):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(struct.pack(f"<{len(samples)}h", *samples))


def read_wav(path):
    with wave.open(str(path), "rb") as w:
        if (w.getnchannels(), w.getsampwidth(), w.getframerate()) != (1, 2, RATE):
            raise ValueError(f"{path}: not 44100 Hz 16-bit mono")
        frames = w.readframes(w.getnframes())
    return list(struct.unpack(f"<{len(frames) // 2}h", frames))


def dominant_frequency(samples, low, high, step):
    """Frequency with the largest DFT magnitude between low and high Hz."""
    best, best_power = low, -1.0
    freq = low
    while freq <= high:
        w = 2 * math.pi * freq / RATE
        re = sum(s * math.cos(w * i) for i, s in enumerate(samples))
        im = sum(s * math.sin(w * i) for i, s in enumerate(samples))
        power = re * re + im * im
        if power > best_power:
            best, best_power = freq, power
        freq += step
    return best


def zero_crossing_frequency(samples):
    crossings = sum(1 for a, b in zip(samples, samples[1:]) if (a < 0) != (b < 0))
    return crossings / 2 / (len(samples) / RATE)


def measure(path):
    s = read_wav(path)
    peak = max(abs(x) for x in s)
    rms = math.sqrt(sum(x * x for x in s) / len(s))
    return {
        "ms": 1000 * len(s) / RATE,
        "peak_dbfs": 20 * math.log10(peak / FULL_SCALE),
        "peak": peak,
        "rms_dbfs": 20 * math.log10(rms / FULL_SCALE),
        "first": [abs(x) for x in s[:5]],
        "last": [abs(x) for x in s[-5:]],
        "dc": sum(s) / len(s),
        "dft_hz": dominant_frequency(s, 50, 5000, 10),
        "zc_hz": zero_crossing_frequency(s),
    }


def report(name, m, max_ms, hz_range, peak_dbfs):
    print(f"{name}: {m['ms']:.1f} ms, peak {m['peak']} ({m['peak_dbfs']:.2f} dBFS),"
          f" RMS {m['rms_dbfs']:.2f} dBFS, DC {m['dc']:+.2f}")
    print(f"    first |samples| {m['first']}, last |samples| {m['last']}")
    print(f"    dominant frequency {m['dft_hz']} Hz (DFT), {m['zc_hz']:.0f} Hz (zero crossings)")
    problems = []
    if m["ms"] >= max_ms:
        problems.append(f"longer than {max_ms} ms")
    if abs(m["peak_dbfs"] - peak_dbfs) > 0.5:
        problems.append(f"peak not near {peak_dbfs} dBFS")
    if m["first"][0] != 0 or m["last"][-1] != 0:
        problems.append("does not start and end at zero")
    if max(m["first"] + m["last"]) > 0.01 * FULL_SCALE:
        problems.append("ends are not quiet (click)")
    if abs(m["dc"]) > 0.0002 * FULL_SCALE:
        problems.append("DC offset")
    if not hz_range[0] <= m["dft_hz"] <= hz_range[1]:
        problems.append(f"dominant frequency outside {hz_range}")
    if problems:
        raise SystemExit(f"{name}: " + "; ".join(problems))


def main():
    out_dir = Path(sys.argv[1]) if len(sys.argv) > 1 else OUT_DIR
    out_dir.mkdir(parents=True, exist_ok=True)
    targets = [
        # name, maker, longest ms, range of the dominant frequency, peak dBFS
        ("pa.wav", make_pa, 65, (1000, 1500), -12.0),
        ("bu.wav", make_bu, 90, (200, 300), -8.5),
    ]
    for name, make, max_ms, hz_range, peak_dbfs in targets:
        path = out_dir / name
        write_wav(path, to_pcm(make(), peak_dbfs))
        report(str(path), measure(path), max_ms, hz_range, peak_dbfs)


if __name__ == "__main__":
    main()
