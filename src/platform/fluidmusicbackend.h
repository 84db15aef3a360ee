#pragma once

#include "miditimeline.h"
#include "musicbackend.h"

#include <QByteArray>
#include <QString>

#include <fluidsynth.h>

#include <future>
#include <memory>
#include <mutex>
#include <optional>

class AudioDevice;

// Plays a MIDI piece with FluidSynth into an audio device, which the effects share.
//
// The synthesizer renders in the mixer's music hook on SDL's audio thread, and the MIDI
// player advances with the rendered samples, so the music, its position and "the piece
// has ended" all follow the sound that is actually produced. SDL2_mixer's own MIDI music
// is not used: it cannot seek or rewind, and it reports "playing" for seconds after the
// last note.
//
// open() answers at once: it reads and checks the piece, opens the output and checks that
// the SoundFont is one, and leaves making the synthesizer and loading the SoundFont to a
// thread of its own. The menu opens the music at start-up and plays it seconds later at
// the earliest; a command that needs the synthesizer before it is ready waits for it, so
// the commands still take effect in the order they were given. The synthesizer is hooked
// into the mixer when the piece first plays, not before, so that it does not render
// silence on the menu and before "GO!!".
//
// seek() replaces the FluidSynth player with a new one on the same bytes rather than
// moving the old one, whose state after the end of the piece differs between FluidSynth
// versions; a new player is cheap, the file is parsed again when it starts.
//
// The commands may come from any thread, one at a time; render() comes from the audio
// thread at any moment and never waits for them (see render()).
class FluidMusicBackend final : public MusicBackend
{
public:
    // The General MIDI SoundFont of the Debian package timgm6mb-soundfont.
    static constexpr const char *kDefaultSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

    explicit FluidMusicBackend(AudioDevice &device, const QString &soundFontPath = QString::fromUtf8(kDefaultSoundFont));
    ~FluidMusicBackend() override;

    FluidMusicBackend(const FluidMusicBackend &) = delete;
    FluidMusicBackend &operator=(const FluidMusicBackend &) = delete;

    MusicOpenResult open(const QString &path) override;
    bool play() override;
    bool stop() override;
    bool seek(qint64 positionMs) override;
    MusicMode mode() override;
    qint64 position() override;
    void close() override;

    // Unhooks the synthesizer from the mixer; the next play() hooks it again.
    void detach();
    // Whether the piece is playing or notes still ring out. False while the SoundFont is
    // still loading: nothing can sound before it is there. Does not wait.
    bool isSounding();

    // Whether the synthesizer is ready (or has failed), without waiting for it.
    bool isLoaded() const;

    // Begins making the synthesizer and loading the SoundFont of an opened piece on a
    // thread of its own, if that has not begun yet, and returns at once. Any command
    // that needs them begins it too, and waits for it.
    void prepare();

    // Writes the next stretch of music into stream: 16-bit stereo, AudioDevice's format.
    // The mixer calls it on the audio thread; it is public so that a benchmark can time it.
    // While a command holds the player, it writes silence instead of waiting.
    void render(quint8 *stream, int bytes);

    // Holds the player as a command does, seek() for one while it builds a new player,
    // until the returned lock is released. Lets a test keep the player busy for as long
    // as it needs without racing a real command.
    [[nodiscard]] std::unique_lock<std::mutex> holdPlayer();

private:
    using SettingsPtr = std::unique_ptr<fluid_settings_t, decltype(&delete_fluid_settings)>;
    using SynthPtr = std::unique_ptr<fluid_synth_t, decltype(&delete_fluid_synth)>;
    using PlayerPtr = std::unique_ptr<fluid_player_t, decltype(&delete_fluid_player)>;

    static void renderHook(void *self, quint8 *stream, int bytes);
    PlayerPtr newPlayer(fluid_synth_t *synth, qint64 tick) const;
    void load();
    void finishLoading();
    void startLoading();
    void hook();

    AudioDevice &m_device;
    const QString m_soundFontPath;

    // Guards everything below against the audio thread, which only ever tries it. Every
    // FluidSynth call on these objects is made under it. Never held while calling into
    // SDL, which may wait there for the audio thread.
    std::mutex m_mutex;
    SettingsPtr m_settings{nullptr, delete_fluid_settings};
    SynthPtr m_synth{nullptr, delete_fluid_synth};
    PlayerPtr m_player{nullptr, delete_fluid_player};
    QByteArray m_midi;
    std::optional<MidiTimeline> m_timeline;
    // The tick a seek went to, reported as the position until the player has played from it.
    std::optional<qint64> m_seekTick;
    // The player has reached the last event and was stopped there.
    bool m_atEnd = false;

    // Whether render() is the mixer's music hook; used on the calling thread only.
    bool m_hooked = false;
    // Making the synthesizer and loading the SoundFont, begun by prepare() or by the
    // first command that needs them.
    std::future<void> m_loading;
    // Opened, but the synthesizer is not made until sound is about to be wanted: it and
    // its instruments take about 10 MB, which the menu has no use for.
    bool m_loadPending = false;
};
