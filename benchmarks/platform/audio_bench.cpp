#include "platform/audiodevice.h"
#include "platform/audiosession.h"
#include "platform/effectplayer.h"
#include "platform/effects.h"
#include "platform/fluidmusicbackend.h"
#include "platform/mci.h"

#include "mediafiles.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEffectLevel = 8000;
constexpr int kEffectMs = 150;
constexpr int kBufferBytes = AudioDevice::kBufferFrames * AudioDevice::kFrameBytes;
constexpr double kBufferMs = 1000.0 * AudioDevice::kBufferFrames / AudioDevice::kSampleRate;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Call times in seconds, for the slow tail that an average hides.
class Durations
{
public:
    Durations() { m_seconds.reserve(1 << 20); }

    void add(double seconds) { m_seconds.push_back(seconds); }

    // Adds the median, the 99th and 99.9th percentiles and the maximum, in microseconds
    // (unit 1e6) or milliseconds (unit 1e3).
    void report(benchmark::State &state, double unit = 1e6)
    {
        if (m_seconds.empty())
            return;
        std::sort(m_seconds.begin(), m_seconds.end());
        const auto at = [&](double share) {
            return m_seconds[std::min(m_seconds.size() - 1, size_t(share * double(m_seconds.size())))] * unit;
        };
        const std::string suffix = unit == 1e3 ? "_ms" : "_us";
        state.counters["p50" + suffix] = at(0.5);
        state.counters["p99" + suffix] = at(0.99);
        state.counters["p999" + suffix] = at(0.999);
        state.counters["max" + suffix] = m_seconds.back() * unit;
    }

private:
    std::vector<double> m_seconds;
};

// The media of the benchmarks, in a temporary folder of the process.
class Media
{
public:
    static Media &get()
    {
        static Media media;
        return media;
    }

    QString effect() const { return m_effect; }
    QString densePiece() const { return m_densePiece; }
    QString dir() const { return m_dir.path(); }

private:
    Media()
    {
        m_effect = write(QStringLiteral("pa.wav"),
                         makeWav(squareWave(kEffectLevel, 100, int(AudioDevice::kSampleRate * kEffectMs / 1000))));
        m_densePiece = write(QStringLiteral("dense.mid"), makeDensePiece());
    }

    // Two minutes at 120 quarter notes a minute, one tick a millisecond: piano chords on
    // every beat, a bass line, a string pad and drums in eighth notes, about what a game's
    // background piece asks of the synthesizer.
    static QByteArray makeDensePiece()
    {
        constexpr int kBeatMs = 500;
        constexpr int kBeats = 240;
        constexpr int kDrums = 9;
        MidiBuilder midi;
        midi.program(0, 0, 0).program(0, 1, 33).program(0, 2, 48);
        const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
        for (int beat = 0; beat < kBeats; ++beat) {
            const qint64 at = qint64(beat) * kBeatMs;
            const int *chord = chords[(beat / 4) % 4];
            for (int i = 0; i < 3; ++i)
                midi.note(at, kBeatMs - 20, 0, chord[i], 90);
            midi.note(at, kBeatMs / 2, 1, chord[0] - 24, 100);
            if (beat % 4 == 0) {
                for (int i = 0; i < 3; ++i)
                    midi.note(at, 4 * kBeatMs - 10, 2, chord[i] + 12, 60);
            }
            midi.note(at, 50, kDrums, beat % 2 == 0 ? 36 : 38, 100);
            midi.note(at, 40, kDrums, 42, 70);
            midi.note(at + kBeatMs / 2, 40, kDrums, 42, 60);
        }
        return midi.endAt(qint64(kBeats) * kBeatMs).build();
    }

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
        return path;
    }

    QTemporaryDir m_dir;
    QString m_effect;
    QString m_densePiece;
};

// Watches the mixed output on the audio thread for the first sound after arm().
class OutputWatch
{
public:
    OutputWatch() { Mix_SetPostMix(&OutputWatch::postMix, this); }
    ~OutputWatch() { Mix_SetPostMix(nullptr, nullptr); }

    void arm()
    {
        m_found.store(false);
        m_armed.store(true);
    }

    // Waits for the given number of mixed buffers; false if the output has stalled.
    bool waitForBuffers(int count) const
    {
        const long target = m_buffers.load() + count;
        const Clock::time_point start = Clock::now();
        while (m_buffers.load() < target) {
            if (secondsSince(start) > 1.0)
                return false;
            QThread::usleep(200);
        }
        return true;
    }

    // Waits until a non-silent buffer has been mixed since arm(); returns when its mixing
    // began, plus the time of the silent frames before the sound in it.
    std::optional<Clock::time_point> waitForSound() const
    {
        const Clock::time_point start = Clock::now();
        while (!m_found.load()) {
            if (secondsSince(start) > 1.0)
                return std::nullopt;
            QThread::usleep(50);
        }
        const auto lead = std::chrono::duration<double>(double(m_leadFrames) / AudioDevice::kSampleRate);
        return m_foundAt + std::chrono::duration_cast<Clock::duration>(lead);
    }

private:
    static void postMix(void *self, quint8 *stream, int bytes)
    {
        static_cast<OutputWatch *>(self)->look(reinterpret_cast<const qint16 *>(stream), bytes / 2);
    }

    void look(const qint16 *samples, int count)
    {
        const Clock::time_point now = Clock::now();
        if (m_armed.load()) {
            const qint16 *loud = std::find_if(samples, samples + count, [](qint16 s) { return s != 0; });
            if (loud != samples + count) {
                m_foundAt = now;
                m_leadFrames = (loud - samples) / AudioDevice::kChannels;
                m_armed.store(false);
                m_found.store(true);
            }
        }
        m_buffers.fetch_add(1);
    }

    std::atomic<bool> m_armed{false};
    std::atomic<bool> m_found{false};
    std::atomic<long> m_buffers{0};
    Clock::time_point m_foundAt;
    long m_leadFrames = 0;
};

// Opening the output, on the game's start-up path. Runs first, while nothing else holds
// the output open.
void BM_AudioDeviceOpen(benchmark::State &state)
{
    for (auto _ : state) {
        AudioDevice device;
        const Clock::time_point start = Clock::now();
        const bool open = device.open();
        state.SetIterationTime(secondsSince(start));
        if (!open) {
            state.SkipWithError("no audio output");
            break;
        }
        device.close();
    }
}
BENCHMARK(BM_AudioDeviceOpen)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// "open <file> alias MIDI": reading the piece and loading the SoundFont, also on the start-up path.
void BM_MusicOpen(benchmark::State &state)
{
    AudioDevice device;
    if (!device.open()) {
        state.SkipWithError("no audio output");
        return;
    }
    for (auto _ : state) {
        FluidMusicBackend music(device);
        const Clock::time_point start = Clock::now();
        const MusicOpenResult result = music.open(Media::get().densePiece());
        state.SetIterationTime(secondsSince(start));
        if (result != MusicOpenResult::Opened) {
            state.SkipWithError("the piece did not open");
            break;
        }
    }
}
BENCHMARK(BM_MusicOpen)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// A first PlaySound of a file: decoding the WAV file into the device format.
void BM_PlaySoundFirstUse(benchmark::State &state)
{
    AudioDevice device;
    if (!device.open()) {
        state.SkipWithError("no audio output");
        return;
    }
    for (auto _ : state) {
        EffectPlayer effects(device);
        const Clock::time_point start = Clock::now();
        const bool played = effects.play(Media::get().effect());
        state.SetIterationTime(secondsSince(start));
        if (!played) {
            state.SkipWithError("the effect did not play");
            break;
        }
    }
}
BENCHMARK(BM_PlaySoundFirstUse)->UseManualTime()->Unit(benchmark::kMicrosecond);

// PlaySound on the key path, through the entry point to the session, the effect decoded
// already; arg 1 with the music playing, so that calls meet the mixer rendering the
// synthesizer.
void BM_PlaySoundCached(benchmark::State &state)
{
    const bool withMusic = state.range(0) != 0;
    const QString effect = Media::get().effect();
    AudioSession session;
    if (!Effects::PlaySound(effect, Effects::kSndAsync)) {
        state.SkipWithError("the effect did not play");
        return;
    }
    if (withMusic) {
        Mci::mciSendString(QStringLiteral("open ") + Media::get().densePiece() + QStringLiteral(" alias MIDI"));
        if (Mci::mciSendString(QStringLiteral("play midi ")) != 0) {
            state.SkipWithError("the music did not play");
            return;
        }
    }
    Durations durations;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(Effects::PlaySound(effect, Effects::kSndAsync));
        durations.add(secondsSince(start));
    }
    Effects::PlaySound(QString(), 0);
    if (withMusic)
        Mci::mciSendString(QStringLiteral("Close MIDI notify"));
    durations.report(state);
}
BENCHMARK(BM_PlaySoundCached)->ArgName("music")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// From the PlaySound call to the first sound in a mixed buffer. Each call comes at a
// random point of the 11.6 ms mixing cycle. A real device starts playing a buffer one to
// two buffer times after it is mixed (buffer_ms); the disk driver writes it at once.
void BM_EffectStartLatency(benchmark::State &state)
{
    const QString effect = Media::get().effect();
    AudioSession session;
    if (!Effects::PlaySound(effect, Effects::kSndAsync)) {
        state.SkipWithError("the effect did not play");
        return;
    }
    OutputWatch watch;
    std::mt19937 random(1);
    std::uniform_int_distribution<int> phaseUs(0, int(kBufferMs * 1000));
    Durations latencies;
    for (auto _ : state) {
        Effects::PlaySound(QString(), 0);
        if (!watch.waitForBuffers(2)) {
            state.SkipWithError("the output does not advance");
            break;
        }
        QThread::usleep(static_cast<unsigned long>(phaseUs(random)));
        watch.arm();
        const Clock::time_point start = Clock::now();
        Effects::PlaySound(effect, Effects::kSndAsync);
        const std::optional<Clock::time_point> heard = watch.waitForSound();
        if (!heard) {
            state.SkipWithError("the effect was not heard");
            break;
        }
        const double latency = std::chrono::duration<double>(*heard - start).count();
        latencies.add(latency);
        state.SetIterationTime(latency);
    }
    Effects::PlaySound(QString(), 0);
    latencies.report(state, 1e3);
    state.counters["buffer_ms"] = kBufferMs;
}
BENCHMARK(BM_EffectStartLatency)->UseManualTime()->Unit(benchmark::kMillisecond);

// What the mixer's music hook costs per buffer: the synthesizer rendering 512 frames of
// the piece, the dense one made here or the game's own. pct_of_buffer_time is the
// average as a share of the 11.6 ms a buffer lasts. The first buffer after a (re)start
// is slower, as FluidSynth reads the file then. The device renders
// the same music in the meantime, so the piece moves on faster than it is heard.
void BM_MusicRenderBuffer(benchmark::State &state, const QString &piece)
{
    AudioDevice device;
    FluidMusicBackend music(device);
    if (music.open(piece) != MusicOpenResult::Opened || !music.play()) {
        state.SkipWithError("the piece did not play");
        return;
    }
    std::vector<quint8> buffer(kBufferBytes);
    double total = 0;
    Durations durations;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        music.render(buffer.data(), kBufferBytes);
        const double seconds = secondsSince(start);
        total += seconds;
        durations.add(seconds);
        if (music.mode() != MusicMode::Playing) {
            state.PauseTiming();
            music.seek(0);
            music.play();
            state.ResumeTiming();
        }
    }
    const double iterations = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["pct_of_buffer_time"] = 100.0 * total / iterations / (kBufferMs / 1000.0);
    durations.report(state);
}

// What "seek midi to 0" costs the interface thread on the dense piece: a new FluidSynth
// player on the piece's bytes, built while the player is held.
void BM_MusicSeek(benchmark::State &state)
{
    AudioDevice device;
    FluidMusicBackend music(device);
    if (music.open(Media::get().densePiece()) != MusicOpenResult::Opened) {
        state.SkipWithError("the piece did not open");
        return;
    }
    Durations durations;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        music.seek(0);
        durations.add(secondsSince(start));
    }
    durations.report(state);
}
BENCHMARK(BM_MusicSeek)->Unit(benchmark::kMicrosecond);

// The music hook's time per buffer while another thread rewinds the piece without pause,
// as "seek midi to 0" does, so that nearly every buffer meets a seek. A render that
// waited for the player would take up to a seek's time, and longer whenever the seeking
// thread loses the processor while it holds the player: p99_us and p999_us show whether
// renders wait; max_us also holds the times this thread itself lost the processor.
void BM_MusicRenderWhileSeeking(benchmark::State &state)
{
    AudioDevice device;
    FluidMusicBackend music(device);
    if (music.open(Media::get().densePiece()) != MusicOpenResult::Opened) {
        state.SkipWithError("the piece did not open");
        return;
    }
    std::atomic<bool> done{false};
    std::atomic<long> seeks{0};
    std::thread interfaceThread([&] {
        while (!done.load()) {
            music.seek(0);
            seeks.fetch_add(1);
        }
    });
    std::vector<quint8> buffer(kBufferBytes);
    Durations durations;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        music.render(buffer.data(), kBufferBytes);
        durations.add(secondsSince(start));
    }
    done.store(true);
    interfaceThread.join();
    durations.report(state);
    state.counters["seeks"] = double(seeks.load());
}
BENCHMARK(BM_MusicRenderWhileSeeking)->Iterations(100000)->Unit(benchmark::kMicrosecond);

// Unless told otherwise, plays through SDL's disk driver into nothing: it paces the output
// like a sound card, and every machine has it. Runs before main(), so before any device
// opens; also registers the rendering benchmark for each piece there is.
bool setUpAudioBenchmarks()
{
    setenv("SDL_AUDIODRIVER", "disk", 0);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);

    benchmark::RegisterBenchmark("BM_MusicRenderBuffer/generated", BM_MusicRenderBuffer, Media::get().densePiece())
        ->Unit(benchmark::kMicrosecond);
    const QString shipped = QStringLiteral(SORAKEY_SOURCE_DATA_DIR "/5thSunshine.mid");
    if (QFile::exists(shipped)) {
        benchmark::RegisterBenchmark("BM_MusicRenderBuffer/5thSunshine", BM_MusicRenderBuffer, shipped)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}

const bool kSetUp = setUpAudioBenchmarks();

} // namespace
