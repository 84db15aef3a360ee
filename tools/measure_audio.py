#!/usr/bin/env python3
"""Measure the game's sound as the player hears it: the music rendered by
FluidSynth with the General MIDI SoundFont the game uses, and the two key
sounds against it.

Usage:
    python3 tools/measure_audio.py [MIDI] [DIR_WITH_pa_AND_bu_WAV]

Needs the Debian packages fluidsynth, timgm6mb-soundfont and python3-numpy
(/usr/bin/python3). Prints, for the music: length, loudness (RMS, dBFS, and
A-weighted, dB(A)) and peak of every section named by the file's markers, and
of every part played alone; for the effects: peak, loudness, length, attack,
main frequency, the share of energy under 200 Hz and the level above the
music; the A-weighted loudness of both against the music and against each
other, the pitch of pa.wav (Hz, and the note with cents) and the share of
bu.wav's energy between 1 and 3 kHz (tools/soundmeasure.py, which the key
sounds' test uses too); and the peak of the mix when keys are typed at 6 a
second, each effect cutting off the one before as in the game.

Then it checks the music against its targets and exits with 1 when one fails:
the form from the file (tools/musicshape.py: length, key lift, the lead's rests,
how often the opening motif comes back in a five-minute run, the final chord),
and from the rendering the A-weighted level of every section (the breakdown
against the main sections), the overall level against the piece this one
replaced, the spread of the level over 4-second windows, the headroom left when
either key sound plays 8 times a second over the music as the game mixes them,
what still rings on after the last note (the game cuts it off when it starts
the piece again), and the peak of the first 100 ms against the piece's, which
is what the player hears when the loop starts again.
"""
import struct
import subprocess
import sys
import tempfile
import wave
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent))
import musicshape  # noqa: E402
import soundmeasure as sm  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
SOUNDFONT = "/usr/share/sounds/sf2/TimGM6mb.sf2"
RATE = 44100
GAIN = 0.5  # the game's synth.gain

# The A-weighted level of the 72-bar piece that the present one replaced, measured
# by this script; the present one is to be 4 dB louder.
PREVIOUS_MUSIC_DBA = -33.1
LEVEL_RISE_DB = (3.5, 4.5)
BREAKDOWN_DROP_DB = 6.0     # under the quietest main section
HEADROOM_DB = 3.0           # under full scale, with key sounds at 8 a second
KEYS_PER_SECOND = 8
RESTART_MS = 100
RESTART_DROP_DB = 6.0       # the first 100 ms under the piece's peak
WINDOW_SECONDS = 4
TAIL_DROP_DB = 20.0         # what still rings when the loop starts again


def db(x):
    return 20 * np.log10(max(x, 1e-12))


# ---------------------------------------------------------------------------
# MIDI: split into tracks, find markers
# ---------------------------------------------------------------------------

def read_vlq(data, i):
    value = 0
    while True:
        b = data[i]
        i += 1
        value = (value << 7) | (b & 0x7F)
        if not b & 0x80:
            return value, i


def split_midi(data):
    header = data[:14]
    tracks, i = [], 14
    while i < len(data):
        length = struct.unpack(">I", data[i + 4:i + 8])[0]
        tracks.append(data[i:i + 8 + length])
        i += 8 + length
    return header, tracks


def track_name(track):
    body, i = track[8:], 0
    while i < len(body):
        _, i = read_vlq(body, i)
        if body[i] == 0xFF:
            kind = body[i + 1]
            length, j = read_vlq(body, i + 2)
            if kind == 0x03:
                return body[j:j + length].decode("latin-1")
            i = j + length
        else:
            break
    return "?"


def markers(header, track0):
    """(seconds, text) of every marker; tempo changes are followed."""
    ppq = struct.unpack(">H", header[12:14])[0]
    body, i, tick, status = track0[8:], 0, 0, 0
    events = []
    while i < len(body):
        delta, i = read_vlq(body, i)
        tick += delta
        b = body[i]
        if b == 0xFF:
            kind = body[i + 1]
            length, j = read_vlq(body, i + 2)
            events.append((tick, kind, body[j:j + length]))
            i = j + length
        elif b in (0xF0, 0xF7):
            length, j = read_vlq(body, i + 1)
            i = j + length
        else:
            if b & 0x80:
                status = b
                i += 1
            i += 1 if status & 0xF0 in (0xC0, 0xD0) else 2
    seconds, last_tick, tempo, out = 0.0, 0, 500000, []
    for tick, kind, payload in events:
        seconds += (tick - last_tick) * tempo / ppq / 1e6
        last_tick = tick
        if kind == 0x51:
            tempo = int.from_bytes(payload, "big")
        elif kind == 0x06:
            out.append((seconds, payload.decode("latin-1")))
    return out


def write_midi(path, header, tracks):
    head = header[:10] + struct.pack(">H", len(tracks)) + header[12:14]
    Path(path).write_bytes(head + b"".join(tracks))


# ---------------------------------------------------------------------------
# Rendering and reading
# ---------------------------------------------------------------------------

def render(midi_path, wav_path):
    subprocess.run(["fluidsynth", "-ni", "-q", "-g", str(GAIN), "-r", str(RATE), "-O", "s16",
                    "-T", "wav", "-F", str(wav_path), SOUNDFONT, str(midi_path)],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return read_wav(wav_path)


def read_wav(path):
    with wave.open(str(path), "rb") as w:
        channels, width, frames = w.getnchannels(), w.getsampwidth(), w.readframes(w.getnframes())
        assert width == 2 and w.getframerate() == RATE
    samples = np.frombuffer(frames, dtype="<i2").astype(np.float64) / 32768.0
    return samples.reshape(-1, channels)


def rms(x):
    return float(np.sqrt(np.mean(np.square(x)))) if len(x) else 0.0


def a_weighted_db(x):
    """soundmeasure.a_weighted_db for long and many-channel sounds: the A-weighted
    RMS over the whole sound and all its channels, in dB of full scale."""
    x = x.reshape(len(x), -1)
    n = 1 << int(len(x) - 1).bit_length()
    energies = np.abs(np.fft.rfft(x, n, axis=0)) ** 2 / n
    energies[1:n // 2] *= 2  # the mirrored bins
    weights = sm.a_weight(np.fft.rfftfreq(n, 1 / RATE)) ** 2
    return 10 * np.log10((energies * weights[:, None]).sum() / x.size)


def measure_music(midi):
    header, tracks = split_midi(Path(midi).read_bytes())
    with tempfile.TemporaryDirectory() as tmp:
        full = render(midi, Path(tmp) / "full.wav")
        length = len(full) / RATE
        print(f"music: {length:.1f} s rendered, peak {db(np.abs(full).max()):.1f} dBFS, "
              f"RMS {db(rms(full)):.1f} dBFS, {a_weighted_db(full):.1f} dB(A)")
        marks = markers(header, tracks[0])
        bounds = [(t, name) for t, name in marks] + [(length, None)]
        print("  section        start     RMS   peak")
        for (start, name), (end, _) in zip(bounds, bounds[1:]):
            part = full[int(start * RATE):int(end * RATE)]
            print(f"  {name:12} {start:6.1f} s {db(rms(part)):6.1f} {db(np.abs(part).max()):6.1f}")
        print("  part alone     RMS   peak   (RMS over the bars it plays)")
        for k in range(1, len(tracks)):
            path = Path(tmp) / f"part{k}.mid"
            write_midi(path, header, [tracks[0], tracks[k]])
            alone = render(path, Path(tmp) / f"part{k}.wav")
            mono = np.abs(alone).max(axis=1)
            # RMS over 0.5 s windows where the part sounds at all
            win = RATE // 2
            windows = [alone[i:i + win] for i in range(0, len(alone) - win, win)]
            active = [w for w in windows if np.abs(w).max() > 0.003]
            active_rms = rms(np.concatenate(active)) if active else 0.0
            print(f"  {track_name(tracks[k]):12} {db(rms(alone)):6.1f} {db(mono.max()):6.1f}"
                  f"   ({db(active_rms):.1f} in {len(active) / 2:.0f} s)")
    return full


def measure_effect(name, samples, music_rms):
    x = samples[:, 0]
    peak = np.abs(x).max()
    env = np.abs(x)
    # attack: from the start to the first sample where the 1 ms moving maximum
    # (of the millisecond up to it) is within 1 dB of the peak
    k = RATE // 1000
    moving = np.array([env[max(0, i - k):i + 1].max() for i in range(len(env))])
    attack_ms = 1000 * np.argmax(moving >= peak * 10 ** (-1 / 20)) / RATE
    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x)), 1 << 16)) ** 2
    freqs = np.fft.rfftfreq(1 << 16, 1 / RATE)
    main_hz = freqs[np.argmax(spectrum)]
    low_share = spectrum[freqs < 200].sum() / spectrum.sum()
    centroid = (spectrum * freqs).sum() / spectrum.sum()
    active = x[env > peak * 0.01]
    print(f"{name}: {1000 * len(x) / RATE:.0f} ms, peak {db(peak):.1f} dBFS, RMS {db(rms(active)):.1f} dBFS"
          f" ({db(rms(active)) - db(music_rms):+.1f} dB against the music's RMS;"
          f" over the whole file {db(rms(x)):.1f} dBFS, {db(rms(x)) - db(music_rms):+.1f} dB),"
          f" attack {attack_ms:.1f} ms")
    print(f"    main frequency {main_hz:.0f} Hz, spectral centroid {centroid:.0f} Hz,"
          f" {100 * low_share:.0f} % of the energy under 200 Hz,"
          f" last samples {np.round(np.abs(x[-3:]) * 32768).astype(int).tolist()}")
    return x


def mix_peak(music, effect, keys_per_second):
    """Peak of the music with the effect started every 1/keys_per_second s,
    each start cutting off the one before."""
    mono = music.mean(axis=1) if music.shape[1] > 1 else music[:, 0]
    left = music[:, 0].copy()
    step = int(RATE / keys_per_second)
    piece = effect[:step]
    for start in range(0, len(left) - step, step):
        left[start:start + len(piece)] += piece
    return np.abs(left).max(), mono


def game_mix_peak(music, effect, keys_per_second, offset_s=0.0):
    """The peak of the music with a key sound every 1/keys_per_second s from offset_s
    on, both channels, as the game's mixer adds the effect (mono, full volume) on top
    of the music; each start cuts off the sound before."""
    mixed = music.copy()
    step = RATE / keys_per_second
    start = offset_s * RATE
    while start + step < len(mixed):
        at = int(start)
        piece = effect[:int(step)]
        mixed[at:at + len(piece)] += piece[:, None]
        start += step
    return float(np.abs(mixed).max())


def window_levels(music, seconds):
    size = int(seconds * RATE)
    return [a_weighted_db(music[i:i + size]) for i in range(0, len(music) - size + 1, size)]


def music_checks(midi, music, effects):
    """(name, figure as text, passed) of every target of the music, printed as they come."""
    piece = musicshape.Piece.read(midi)
    results = list(musicshape.checks(piece))

    levels = []
    print("  section        A-weighted")
    for name, start, end in piece.sections():
        part = music[int(piece.seconds_at(start) * RATE):int(piece.seconds_at(end) * RATE)]
        levels.append((name, a_weighted_db(part)))
        print(f"  {name:12} {levels[-1][1]:6.1f} dB(A)")
    main_names = {name for name, _, _ in musicshape.main_sections(piece)}
    main_levels = [level for name, level in levels if name in main_names]
    breakdowns = [level for name, level in levels if name.startswith("Breakdown")]
    if main_levels and breakdowns:
        drop = min(main_levels) - max(breakdowns)
        results.append(("breakdown", f"{drop:.1f} dB(A) under the quietest main section"
                                     f" ({min(main_levels):.1f}; loudest {max(main_levels):.1f}),"
                                     f" wanted {BREAKDOWN_DROP_DB:.0f}", drop >= BREAKDOWN_DROP_DB))
    else:
        results.append(("breakdown", "no breakdown or no main section marked", False))

    overall = a_weighted_db(music)
    rise = overall - PREVIOUS_MUSIC_DBA
    results.append(("level", f"{overall:.1f} dB(A), {rise:+.1f} dB against the previous piece's"
                             f" {PREVIOUS_MUSIC_DBA:.1f}, wanted +{LEVEL_RISE_DB[0]}..+{LEVEL_RISE_DB[1]}",
                    LEVEL_RISE_DB[0] <= rise <= LEVEL_RISE_DB[1]))

    windows = window_levels(music[:int(piece.length_seconds() * RATE)], WINDOW_SECONDS)
    spread = np.percentile(windows, 90) - np.percentile(windows, 10)
    print(f"  {WINDOW_SECONDS} s windows: {min(windows):.1f} to {max(windows):.1f} dB(A),"
          f" 10th to 90th percentile {spread:.1f} dB")

    worst = 0.0
    for name in ("pa", "bu"):
        effect = read_wav(effects / f"{name}.wav")[:, 0]
        peaks = [game_mix_peak(music, effect, KEYS_PER_SECOND, offset / 1000)
                 for offset in range(0, 1000 // KEYS_PER_SECOND, 5)]
        print(f"  music + {name} at {KEYS_PER_SECOND} keys a second: peak {db(max(peaks)):.1f} dBFS"
              f" (the worst of {len(peaks)} offsets of the keys)")
        worst = max(worst, max(peaks))
    results.append(("headroom", f"{-db(worst):.1f} dB under full scale with key sounds at"
                                f" {KEYS_PER_SECOND} a second, wanted {HEADROOM_DB:.0f}",
                    -db(worst) >= HEADROOM_DB))

    peak = np.abs(music).max()
    end = int(piece.length_seconds() * RATE)
    tail = np.abs(music[end:end + RATE]).max() if len(music) > end else 0.0
    results.append(("tail", f"what rings on in the second after the last note peaks at {db(tail):.1f} dBFS,"
                            f" {db(peak) - db(tail):.1f} dB under the piece's peak, wanted {TAIL_DROP_DB:.0f}"
                            " (the game's restart cuts it off)", db(peak) - db(tail) >= TAIL_DROP_DB))
    start_peak = np.abs(music[:RATE * RESTART_MS // 1000]).max()
    drop = db(peak) - db(start_peak)
    results.append(("restart", f"first {RESTART_MS} ms peak at {db(start_peak):.1f} dBFS, {drop:.1f} dB"
                               f" under the piece's {db(peak):.1f}, wanted {RESTART_DROP_DB:.0f}",
                    drop >= RESTART_DROP_DB))
    return results


def main(argv):
    midi = Path(argv[0]) if argv else ROOT / "data" / "5thSunshine.mid"
    effects = Path(argv[1]) if len(argv) > 1 else ROOT / "data"
    music = measure_music(midi)
    music_rms = rms(music)
    pa = measure_effect("pa.wav", read_wav(effects / "pa.wav"), music_rms)
    bu = measure_effect("bu.wav", read_wav(effects / "bu.wav"), music_rms)
    loudness(music, effects)
    for name, effect in [("pa", pa), ("bu", bu)]:
        peak, _ = mix_peak(music, effect, 6)
        print(f"music + {name} at 6 keys a second: peak {peak:.2f} of full scale ({db(peak):.1f} dBFS)")
    print("music targets:")
    results = music_checks(midi, music, effects)
    for name, text, passed in results:
        print(f"  {'ok  ' if passed else 'FAIL'} {name}: {text}")
    failed = [name for name, _, passed in results if not passed]
    if failed:
        print(f"failed: {', '.join(failed)}")
        return 1
    return 0


def loudness(music, effects):
    """The key sounds as heard against the music and against each other: A-weighted RMS
    over each whole file, and over the whole piece."""
    music_dba = a_weighted_db(music)
    pa = sm.read_wav(effects / "pa.wav")
    bu = sm.read_wav(effects / "bu.wav")
    pa_dba, bu_dba = sm.a_weighted_db(pa), sm.a_weighted_db(bu)
    pitch = sm.fundamental_hz(pa)
    print(f"loudness, A-weighted RMS over each whole file: music {music_dba:.1f} dB(A)")
    print(f"  pa.wav: peak {sm.peak_dbfs(pa):.1f} dBFS, {pa_dba:.1f} dB(A) ({pa_dba - music_dba:+.1f} dB(A) against"
          f" the music), pitch {pitch:.1f} Hz = {sm.note_name(pitch)}")
    print(f"  bu.wav: peak {sm.peak_dbfs(bu):.1f} dBFS, {bu_dba:.1f} dB(A) ({bu_dba - music_dba:+.1f} dB(A) against"
          f" the music, {bu_dba - pa_dba:+.1f} dB(A) against pa.wav),"
          f" {100 * sm.band_share(bu, 1000, 3000):.0f} % of its energy in 1-3 kHz")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
