#pragma once

#include <QString>

#include <future>
#include <mutex>

// The audio output, shared by the music and the effects of one AudioSession.
//
// SDL2_mixer has a single mixer per process; this object opens it and closes it again.
// It is opened on first use by either side, always in the same format: the music renders
// straight into the mixer's buffer and relies on it. Devices that are open at the same
// time share the mixer, which closes with the last of them. When no output can be opened
// (no sound card, no sound server, an unknown SDL_AUDIODRIVER) the attempt is made once
// per device, one line is logged once per process, and the program goes on without sound.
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

    // Opens the output unless it is open. Returns whether it is open. After a failed
    // attempt it returns false at once: retrying on every key press would stall the game.
    // Waits for an opening begun by openInBackground().
    bool open();

    // Begins opening the output on a thread of its own and returns at once, so that the
    // program's first window need not wait for the sound system. Every other call waits
    // for it to finish.
    void openInBackground();

    // Closes the output; a later open() opens it again. Whatever plays on it must be
    // stopped and unhooked first.
    void close();

    bool isOpen() const;

    // Why the last attempt to open failed; empty when it did not.
    QString lastError() const;

private:
    bool openNow();
    void waitForBackground() const;

    std::shared_future<void> m_background;
    mutable std::mutex m_mutex;
    bool m_open = false;
    bool m_failed = false;
    QString m_lastError;
};
