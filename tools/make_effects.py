#!/usr/bin/env python3
"""Synthesize the key sounds data/pa.wav and data/bu.wav.

Usage:
    python3 tools/make_effects.py            # writes data/pa.wav and data/bu.wav
    python3 tools/make_effects.py OUT_DIR    # writes OUT_DIR/pa.wav and OUT_DIR/bu.wav

pa.wav  key accepted: a 60 ms tick on D6 (1174.7 Hz), the tonic of the music's
        D major, with a little of the octave above, which dies away first, for
        its edge; 2 ms attack, then an exponential decay. Heard 5 to 8 times a
        second, so it is soft: peak -20 dBFS, about 4 dB(A) over the music.
bu.wav  key missed: an 80 ms buzz sliding from 230 Hz down to 200 Hz, its
        harmonics shaped by a broad resonance at 1.8 kHz, so that three
        quarters of its energy lie between 1 and 3 kHz, where a laptop speaker
        plays well and hearing is keen; its fundamental gives it the low "bu".
        It is made BU_OVER_PA dB(A) louder than pa.wav: a miss must be heard at
        least as well as a hit. It decays fast and is silent before 100 ms, so
        the next key never cuts it off in the middle.

Both are 44100 Hz, 16-bit signed PCM, mono. The envelopes start at exactly
zero and fade to exactly zero, so there is no click at either end. The script
prints the measures of each file (tools/soundmeasure.py: length, peak, dB(A),
pitch, energy between 1 and 3 kHz, end samples, DC offset) and stops with an
error if one is out of range. Output is deterministic.
"""
import math
import struct
import sys
import wave
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import soundmeasure as sm  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
OUT_DIR = ROOT / "data"

RATE = 44100
FULL_SCALE = 32767

PA_NOTE = "D6"
PA_PEAK_DBFS = -20.0
# How much louder, in dB(A), a miss is made than a hit; the files must keep at least 2.
BU_OVER_PA = 3.0
BU_BAND = (1000.0, 3000.0)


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
    """A steady D6 with its octave: a tick that rings for a moment on a note of
    the music's key."""
    n = round(0.060 * RATE)
    f = sm.note_hz(PA_NOTE)
    out, env = [], []
    for i in range(n):
        env.append(envelope(i, n, attack=0.002, decay_tau=0.025, release=0.012))
        octave = 0.25 * math.exp(-i / (0.008 * RATE))
        phase = 2 * math.pi * f * i / RATE
        out.append((math.sin(phase) + octave * math.sin(2 * phase)) * env[-1])
    return remove_dc(out, env)


def resonance(f, centre, q):
    """Gain of a band-pass resonance, 1 at its centre."""
    return 1.0 / math.sqrt(1.0 + q * q * (f / centre - centre / f) ** 2)


def make_bu():
    n = round(0.080 * RATE)
    out, env, phase = [], [], 0.0
    for i in range(n):
        freq = glide(i, n, 230.0, 200.0)
        env.append(envelope(i, n, attack=0.002, decay_tau=0.020, release=0.015))
        # Harmonics up to 4 kHz falling as 1/sqrt(k), through the resonance, and
        # the fundamental at a quarter, under the resonance but still heard.
        value = 0.0
        for k in range(1, int(4000 / freq) + 1):
            weight = resonance(k * freq, 1800.0, 1.5) / math.sqrt(k) if k > 1 else 0.25
            value += weight * math.sin(k * phase)
        out.append(value * env[-1])
        phase += 2 * math.pi * freq / RATE
    return remove_dc(out, env)


def remove_dc(signal, env):
    """Cancel the small DC a decaying tone picks up (its first half-wave is the
    loudest) by subtracting a scaled copy of the envelope, which keeps both ends
    at zero where plain mean removal would not."""
    c = sum(signal) / sum(env)
    return [x - c * e for x, e in zip(signal, env)]


def scaled_to_peak(signal, peak_dbfs):
    top = max(abs(x) for x in signal)
    scale = 10 ** (peak_dbfs / 20) / top
    return [x * scale for x in signal]


def scaled_to_loudness(signal, dba):
    """Scaled so that its A-weighted level is dba."""
    gain = 10 ** ((dba - sm.a_weighted_db(signal)) / 20)
    return [x * gain for x in signal]


def to_pcm(signal):
    """Floats of full scale 1.0 rounded to 16-bit integers."""
    return [round(x * FULL_SCALE) for x in signal]


def write_wav(path, samples):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(struct.pack(f"<{len(samples)}h", *samples))


def measure(path):
    x = sm.read_wav(path)
    pcm = [round(v * sm.FULL_SCALE) for v in x]
    pitch = sm.fundamental_hz(x)
    return {
        "ms": 1000 * len(x) / RATE,
        "peak_dbfs": sm.peak_dbfs(x),
        "dba": sm.a_weighted_db(x),
        "pitch": pitch,
        "band": sm.band_share(x, *BU_BAND),
        "first": [abs(v) for v in pcm[:5]],
        "last": [abs(v) for v in pcm[-5:]],
        "dc": sum(pcm) / len(pcm),
    }


def report(name, m):
    print(f"{name}: {m['ms']:.1f} ms, peak {m['peak_dbfs']:.2f} dBFS, {m['dba']:.2f} dB(A),"
          f" pitch {m['pitch']:.1f} Hz ({sm.note_name(m['pitch'])}),"
          f" {100 * m['band']:.0f} % of the energy in 1-3 kHz, DC {m['dc']:+.2f}")
    print(f"    first |samples| {m['first']}, last |samples| {m['last']}")


def problems_of(m, max_ms):
    problems = []
    if m["ms"] >= max_ms:
        problems.append(f"longer than {max_ms} ms")
    if m["first"][0] != 0 or m["last"][-1] != 0:
        problems.append("does not start and end at zero")
    if max(m["first"] + m["last"]) > 0.01 * FULL_SCALE:
        problems.append("ends are not quiet (click)")
    if abs(m["dc"]) > 0.0002 * FULL_SCALE:
        problems.append("DC offset")
    if m["peak_dbfs"] > -3.0:
        problems.append("peak above -3 dBFS")
    return problems


def main():
    out_dir = Path(sys.argv[1]) if len(sys.argv) > 1 else OUT_DIR
    out_dir.mkdir(parents=True, exist_ok=True)
    pa = scaled_to_peak(make_pa(), PA_PEAK_DBFS)
    pa_path = out_dir / "pa.wav"
    write_wav(pa_path, to_pcm(pa))
    pa_m = measure(pa_path)
    bu = scaled_to_loudness(make_bu(), pa_m["dba"] + BU_OVER_PA)
    bu_path = out_dir / "bu.wav"
    write_wav(bu_path, to_pcm(bu))
    bu_m = measure(bu_path)

    report(str(pa_path), pa_m)
    report(str(bu_path), bu_m)
    failed = False
    pa_problems = problems_of(pa_m, 65)
    if abs(pa_m["peak_dbfs"] - PA_PEAK_DBFS) > 0.5:
        pa_problems.append(f"peak not near {PA_PEAK_DBFS} dBFS")
    if abs(sm.cents_from(pa_m["pitch"], sm.note_hz(PA_NOTE))) > 10:
        pa_problems.append(f"pitch not within 10 cents of {PA_NOTE}")
    bu_problems = problems_of(bu_m, 90)
    if bu_m["dba"] - pa_m["dba"] < BU_OVER_PA - 0.5:
        bu_problems.append(f"not {BU_OVER_PA} dB(A) louder than pa.wav")
    if bu_m["band"] < 0.5:
        bu_problems.append("less than half of the energy in 1-3 kHz")
    for name, problems in [("pa.wav", pa_problems), ("bu.wav", bu_problems)]:
        if problems:
            print(f"{name}: " + "; ".join(problems), file=sys.stderr)
            failed = True
    if failed:
        raise SystemExit(1)


if __name__ == "__main__":
    main()
