#pragma once

// The error codes of the music command strings. 0 is success; every failure has its own
// non-zero code so that a caller (or a test) can tell them apart.
enum class MciError : int {
    None = 0,
    UnknownCommand = 1,     // the first word is no command this device knows
    UnexpectedWords = 2,    // the command is known but carries words it does not take
    MissingParameter = 3,   // a word the command needs is absent (alias, path, position)
    BadPosition = 4,        // "seek ... to" is followed by something not a whole number
    UnknownDevice = 5,      // no device is open under the alias
    AliasInUse = 6,         // "open" with an alias that is already open
    DeviceBusy = 7,         // "open" while the music device is open under another alias
    FileNotReadable = 8,    // "open": the file is missing or cannot be read
    NotAMidiFile = 9,       // "open": the file is no standard MIDI file this player handles
    NoAudioOutput = 10,     // "open": no sound output or no instruments (SoundFont)
    DeviceFailed = 11,      // the device refused a command it normally carries out
    NoAudioSession = 12,    // no AudioSession: the program's sound has not started or has ended
};
