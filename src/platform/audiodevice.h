#pragma once

#include <QString>

#include <mutex>

// The one audio output of the program, shared by the music and the effects.
//
// SDL2_mixer has a single mixer per process, so one object owns opening and closing
// it. The device is opened on first use by either side, always in the same format:
// the music renders straight into the mixer's buffer and relies on it. When no output
// can be opened (no sound card, no sound server, an unknown SDL_AUDIODRIVER) the
// attempt is made once, one line is logged, and the program goes on without sound.
class AudioDevice
{
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;
    static constexpr int kBytesPerSample = 2; // signed 16-bit, native byte order
    static constexpr int kFrameBytes = kChannels * kBytesPerSample;
    // Frames per mixing buffer: 512 / 44100 Hz = 11.6 ms, small enough that a key sound
    // starts with the key press.
    static constexpr int kBufferFrames = 512;
    // The mixer channel the effects play on. There is only one, so a new effect cuts
    // off the one still playing.
    static constexpr int kEffectChannel = 0;

    AudioDevice() = default;
    ~AudioDevice();

    AudioDevice(const AudioDevice &) = delete;
    AudioDevice &operator=(const AudioDevice &) = delete;

    // The device the program's music and effects use. Whoever keeps a reference to it
    // in a static object must take it in its constructor, so that it is destroyed first.
    static AudioDevice &shared();

    // Opens the output unless it is open. Returns whether it is open. After a failed
    // attempt it returns false at once: retrying on every key press would stall the game.
    bool open();

    // Closes the output; a later open() opens it again. Whatever plays on it must be
    // stopped and unhooked first.
    void close();

    bool isOpen() const;

    // Why the last attempt to open failed; empty when it did not.
    QString lastError() const;

private:
    mutable std::mutex m_mutex;
    bool m_open = false;
    bool m_failed = false;
    QString m_lastError;
};
