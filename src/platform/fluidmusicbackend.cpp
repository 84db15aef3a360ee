#include "fluidmusicbackend.h"

#include "audiodevice.h"

#include <QFile>
#include <QtGlobal>

#include <SDL_mixer.h>

#include <algorithm>
#include <cstring>

namespace {

// FluidSynth's default of 0.2 leaves a General MIDI piece at about -35 dBFS RMS, quiet
// next to the key sounds; 0.5 gives about -27 dBFS with peaks some 10 dB below full scale.
constexpr double kSynthGain = 0.5;
constexpr int kStereoStride = 2; // interleaved left and right samples
// Voices sounding at once. FluidSynth's default of 256 allocates voices that one MIDI
// piece of a few parts never uses; 64 leaves room for the fullest chord with its release.
constexpr int kPolyphony = 64;

void silenceFluidSynthLog()
{
    // FluidSynth writes warnings and errors to stderr, some of them on every play (a
    // missing instrument, an unknown controller). The program reports failures itself,
    // once; only FluidSynth's panic messages (out of memory) stay on.
    static std::once_flag silenced;
    std::call_once(silenced, [] {
        for (const int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

void reportNoSoundFont(const QString &path)
{
    static std::once_flag reported;
    std::call_once(reported,
                   [&] { qWarning("Sorakey: playing without music: cannot load the SoundFont %s", qPrintable(path)); });
}

} // namespace

FluidMusicBackend::FluidMusicBackend(AudioDevice &device, const QString &soundFontPath)
    : m_device(device)
    , m_soundFontPath(soundFontPath)
{
    silenceFluidSynthLog();
}

FluidMusicBackend::~FluidMusicBackend()
{
    close();
}

MusicOpenResult FluidMusicBackend::open(const QString &path)
{
    // m_timeline and m_loading change on the commands' thread only, so they may be read here.
    if (m_timeline || m_loadPending || m_loading.valid() || m_hooked)
        close();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return MusicOpenResult::FileNotReadable;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return MusicOpenResult::FileNotReadable;
    std::optional<MidiTimeline> timeline = MidiTimeline::parse(bytes);
    if (!timeline)
        return MusicOpenResult::NotAMidiFile;

    if (!m_device.open())
        return MusicOpenResult::NoAudioOutput;
    // Only the file's header is read here; the loading itself goes to the loader.
    if (!fluid_is_soundfont(QFile::encodeName(m_soundFontPath).constData())) {
        reportNoSoundFont(m_soundFontPath);
        return MusicOpenResult::NoAudioOutput;
    }

    // Without the lock: close() has left no synthesizer, so the audio thread does not
    // look at these until the loader has made one, and the commands wait for the loader.
    m_midi = bytes;
    m_timeline = std::move(timeline);
    m_seekTick.reset();
    m_atEnd = false;
    m_loadPending = true;
    return MusicOpenResult::Opened;
}

void FluidMusicBackend::load()
{
    SettingsPtr settings(new_fluid_settings(), delete_fluid_settings);
    if (!settings)
        return;
    fluid_settings_setnum(settings.get(), "synth.sample-rate", AudioDevice::kSampleRate);
    fluid_settings_setnum(settings.get(), "synth.gain", kSynthGain);
    fluid_settings_setint(settings.get(), "synth.polyphony", kPolyphony);
    // Only the samples of the instruments the piece selects are read into memory.
    fluid_settings_setint(settings.get(), "synth.dynamic-sample-loading", 1);
    // The player counts rendered samples instead of wall-clock time, so it stays in step
    // with the output and stops advancing when the output does.
    fluid_settings_setstr(settings.get(), "player.timing-source", "sample");
    // Let the last notes ring out at the end; seek() resets the synthesizer before a replay.
    fluid_settings_setint(settings.get(), "player.reset-synth", 0);

    SynthPtr synth(new_fluid_synth(settings.get()), delete_fluid_synth);
    if (!synth || fluid_synth_sfload(synth.get(), QFile::encodeName(m_soundFontPath).constData(), 1) == FLUID_FAILED) {
        reportNoSoundFont(m_soundFontPath);
        return;
    }
    PlayerPtr player = newPlayer(synth.get(), 0);
    if (!player)
        return;

    std::lock_guard lock(m_mutex);
    m_settings = std::move(settings);
    m_synth = std::move(synth);
    m_player = std::move(player);
}

void FluidMusicBackend::startLoading()
{
    if (!m_loadPending)
        return;
    m_loadPending = false;
    m_loading = std::async(std::launch::async, [this] { load(); });
}

void FluidMusicBackend::prepare()
{
    startLoading();
}

void FluidMusicBackend::finishLoading()
{
    startLoading();
    if (m_loading.valid())
        m_loading.get();
}

bool FluidMusicBackend::isLoaded() const
{
    return !m_loadPending
           && (!m_loading.valid() || m_loading.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
}

void FluidMusicBackend::hook()
{
    // After the output has been closed for a quiet while, it opens again here.
    if (!m_device.open())
        return;
    if (!m_hooked || Mix_GetMusicHookData() != this) {
        Mix_HookMusic(&FluidMusicBackend::renderHook, this);
        m_hooked = true;
    }
}

void FluidMusicBackend::detach()
{
    if (m_hooked) {
        // Once this returns the audio thread is not in render() and will not enter it.
        // A hook that another player has taken over since is left to that player: taking
        // it over has already kept the audio thread out of this one.
        if (Mix_GetMusicHookData() == this)
            Mix_HookMusic(nullptr, nullptr);
        m_hooked = false;
    }
}

bool FluidMusicBackend::isSounding()
{
    if (!isLoaded())
        return false;
    std::lock_guard lock(m_mutex);
    return (m_player && fluid_player_get_status(m_player.get()) == FLUID_PLAYER_PLAYING)
           || (m_synth && m_hooked && fluid_synth_get_active_voice_count(m_synth.get()) > 0);
}

bool FluidMusicBackend::play()
{
    finishLoading();
    {
        std::lock_guard lock(m_mutex);
        if (!m_player)
            return false;
    }
    hook();
    std::lock_guard lock(m_mutex);
    if (!m_player)
        return false;
    // At the end there is nothing left to play: the piece stays stopped until a seek.
    return m_atEnd || fluid_player_play(m_player.get()) == FLUID_OK;
}

bool FluidMusicBackend::stop()
{
    finishLoading();
    std::lock_guard lock(m_mutex);
    // fluid_player_stop keeps the position, and the player releases the sounding notes
    // on its next step.
    return m_player && fluid_player_stop(m_player.get()) == FLUID_OK;
}

bool FluidMusicBackend::seek(qint64 positionMs)
{
    finishLoading();
    std::lock_guard lock(m_mutex);
    if (!m_player || !m_timeline || positionMs < 0)
        return false;
    const qint64 tick = std::clamp(m_timeline->msToTick(positionMs), qint64(0), m_timeline->lengthTicks());
    PlayerPtr player = newPlayer(m_synth.get(), tick);
    if (!player)
        return false;
    m_player = std::move(player);
    // No note of the old position may hang on, and the controllers and instruments start
    // afresh as the piece sets them.
    fluid_synth_system_reset(m_synth.get());
    m_seekTick = tick;
    m_atEnd = false;
    return true;
}

MusicMode FluidMusicBackend::mode()
{
    finishLoading();
    std::lock_guard lock(m_mutex);
    if (!m_player)
        return MusicMode::NotReady;
    // FLUID_PLAYER_DONE both after fluid_player_stop and at the end of the piece.
    return fluid_player_get_status(m_player.get()) == FLUID_PLAYER_PLAYING ? MusicMode::Playing : MusicMode::Stopped;
}

qint64 FluidMusicBackend::position()
{
    finishLoading();
    std::lock_guard lock(m_mutex);
    if (!m_player || !m_timeline)
        return 0;
    const qint64 tick = m_seekTick ? *m_seekTick : fluid_player_get_current_tick(m_player.get());
    return std::clamp(m_timeline->tickToMs(tick), qint64(0), m_timeline->lengthMs());
}

void FluidMusicBackend::close()
{
    // A piece that was never wanted is closed without making its synthesizer first.
    m_loadPending = false;
    finishLoading();
    detach();
    std::lock_guard lock(m_mutex);
    m_player.reset();
    m_synth.reset();
    m_settings.reset();
    m_midi.clear();
    m_timeline.reset();
    m_seekTick.reset();
    m_atEnd = false;
}

void FluidMusicBackend::render(quint8 *stream, int bytes)
{
    // The audio thread only tries the lock and never waits for the thread of the
    // commands, which may lose the processor while it holds it. seek() holds it the
    // longest: it builds a new FluidSynth player under it, and that cannot move out of
    // the lock, since new_fluid_player() adds the player's sample timer to the
    // synthesizer's list of timers without any locking of its own, the synthesizer walks
    // that list in every block it renders, and deleting the old player takes its timer
    // out of the same list. Waiting here would stall the whole mixer, the key effects with
    // the music, and could let the device run dry; a buffer of silent music loses less.
    // The game seeks only music that it has stopped, so that buffer is silent anyway. The
    // other commands hold the lock for a moment; a render that meets one leaves out one
    // buffer (11.6 ms) of music, which then goes on from where it was.
    const std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock() || !m_synth) {
        std::memset(stream, 0, static_cast<size_t>(bytes));
        return;
    }
    const int frames = bytes / AudioDevice::kFrameBytes;
    const bool wasPlaying = m_player && fluid_player_get_status(m_player.get()) == FLUID_PLAYER_PLAYING;
    fluid_synth_write_s16(m_synth.get(), frames, stream, 0, kStereoStride, stream, 1, kStereoStride);
    if (!wasPlaying)
        return;
    m_seekTick.reset(); // the player has gone to the sought position while rendering
    // FluidSynth keeps a finished piece "playing" while its notes ring out and for two
    // seconds after that. The game restarts the music once it is no longer playing, so
    // the piece ends at its last event; what still rings out fades on undisturbed.
    if (fluid_player_get_current_tick(m_player.get()) >= m_timeline->lengthTicks()) {
        fluid_player_stop(m_player.get());
        m_atEnd = true;
    }
}

std::unique_lock<std::mutex> FluidMusicBackend::holdPlayer()
{
    return std::unique_lock(m_mutex);
}

void FluidMusicBackend::renderHook(void *self, quint8 *stream, int bytes)
{
    static_cast<FluidMusicBackend *>(self)->render(stream, bytes);
}

FluidMusicBackend::PlayerPtr FluidMusicBackend::newPlayer(fluid_synth_t *synth, qint64 tick) const
{
    PlayerPtr player(new_fluid_player(synth), delete_fluid_player);
    if (!player)
        return player;
    if (fluid_player_add_mem(player.get(), m_midi.constData(), static_cast<size_t>(m_midi.size())) != FLUID_OK) {
        player.reset();
        return player;
    }
    // A player that has not started takes any position; it goes there on its first step.
    if (tick > 0)
        fluid_player_seek(player.get(), static_cast<int>(tick));
    return player;
}
