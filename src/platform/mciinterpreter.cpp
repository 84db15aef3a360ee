/*
 * Interprets the music command strings against one MusicBackend, with at most one device open at a
 * time under one alias. execute() trims the command, run() splits it into words and dispatches on
 * the first, and execute() returns the error code and the answer, which is kept only on success.
 * "open" is parsed from the raw text after its verb, so a path with blanks survives. The other
 * verbs need the open alias as their second word. m_alias marks the open device, and m_paused lets
 * a stop made by "pause" be reported as "paused".
 */
#include "mciinterpreter.h"

#include "mci.h"
#include "musicbackend.h"

#include <algorithm>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Only spaces and tabs count as blanks; a newline or other whitespace stays part of the text.
QStringView trimmedBlanks(QStringView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// The loop runs one step past the end so that the last word is closed too. Runs of blanks give no
// empty words: "play  midi " gives "play" and "midi".
QList<QStringView> splitWords(QStringView text)
{
    QList<QStringView> words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool blank = i == text.size() || isBlank(text[i]);
        if (blank && start >= 0) {
            words.append(text.mid(start, i - start));
            start = -1;
        } else if (!blank && start < 0) {
            start = i;
        }
    }
    return words;
}

bool sameWord(QStringView word, QStringView keyword)
{
    return word.compare(keyword, Qt::CaseInsensitive) == 0;
}

// The words after the ones a command needs may only be the flag "notify": the caller has
// no window to be notified, so the flag changes nothing.
bool onlyFlagsFrom(const QList<QStringView> &words, qsizetype first)
{
    // std::min keeps the start iterator inside the list; with fewer words than first the range is
    // empty and the answer is true.
    return std::all_of(words.begin() + std::min(first, words.size()), words.end(),
                       [](QStringView word) { return sameWord(word, u"notify"); });
}

// A stopped piece reads "paused" only after a "pause"; NotReady, and any value the switch does not
// list, reads "not ready".
QString modeText(MusicMode mode, bool paused)
{
    switch (mode) {
    case MusicMode::Playing:
        return QStringLiteral("playing");
    case MusicMode::Stopped:
        return paused ? QStringLiteral("paused") : QStringLiteral("stopped");
    case MusicMode::NotReady:
        break;
    }
    return QStringLiteral("not ready");
}

MciError toError(MusicOpenResult result)
{
    switch (result) {
    case MusicOpenResult::Opened:
        return MciError::None;
    case MusicOpenResult::FileNotReadable:
        return MciError::FileNotReadable;
    case MusicOpenResult::NotAMidiFile:
        return MciError::NotAMidiFile;
    case MusicOpenResult::NoAudioOutput:
        break;
    }
    return MciError::NoAudioOutput;
}

constexpr QStringView kAliasKeyword = u" alias ";

} // namespace

MciInterpreter::MciInterpreter(MusicBackend &backend)
    : m_backend(backend)
{
}

int MciInterpreter::execute(const QString &command, QString *answer, int answerCapacity)
{
    QString text;
    const MciError error = run(trimmedBlanks(command), text);
    if (answer) {
        // The answer is capped by both capacities, and one character is reserved as for a
        // terminating null. A capacity of 0 or less keeps nothing, since std::max stops it at 0.
        const int kept = std::max(0, std::min(answerCapacity, Mci::kAnswerCapacity) - 1);
        *answer = error == MciError::None ? text.left(kept) : QString();
    }
    return static_cast<int>(error);
}

MciError MciInterpreter::run(QStringView command, QString &answer)
{
    const QList<QStringView> words = splitWords(command);
    if (words.isEmpty())
        return MciError::UnknownCommand;
    const QStringView verb = words.front();

    // The path is taken from the text rather than the split words, so a path containing blanks
    // stays whole.
    if (sameWord(verb, u"open"))
        return open(command.mid(verb.size()));

    const bool known = sameWord(verb, u"play") || sameWord(verb, u"stop") || sameWord(verb, u"seek")
                       || sameWord(verb, u"status") || sameWord(verb, u"close") || sameWord(verb, u"pause")
                       || sameWord(verb, u"resume");
    if (!known)
        return MciError::UnknownCommand;
    if (words.size() < 2)
        return MciError::MissingParameter;
    if (!isOpenAlias(words[1]))
        return MciError::UnknownDevice;

    // seek and status check their own trailing words, since their required words go past the
    // second.
    if (sameWord(verb, u"seek"))
        return seek(words);
    if (sameWord(verb, u"status"))
        return status(words, answer);
    if (!onlyFlagsFrom(words, 2))
        return MciError::UnexpectedWords;

    if (sameWord(verb, u"play") || sameWord(verb, u"resume")) {
        if (!m_backend.play())
            return MciError::DeviceFailed;
        m_paused = false;
    } else if (sameWord(verb, u"stop")) {
        if (!m_backend.stop())
            return MciError::DeviceFailed;
        m_paused = false;
    } else if (sameWord(verb, u"pause")) {
        // A pause while not playing succeeds and changes nothing, so a paused piece stays paused.
        if (m_backend.mode() == MusicMode::Playing) {
            if (!m_backend.stop())
                return MciError::DeviceFailed;
            m_paused = true;
        }
    } else { // close
        // Clearing the alias is what lets the next "open" succeed instead of failing with
        // DeviceBusy.
        m_backend.close();
        m_alias.clear();
        m_paused = false;
    }
    return MciError::None;
}

MciError MciInterpreter::open(QStringView arguments)
{
    // The last " alias " is the keyword, so in "open a alias b.mid alias midi" the path is "a
    // alias b.mid". The surrounding blanks keep a name such as "myalias.mid" from matching.
    const qsizetype aliasAt = arguments.lastIndexOf(kAliasKeyword, -1, Qt::CaseInsensitive);
    if (aliasAt < 0)
        return MciError::MissingParameter;

    QStringView path = trimmedBlanks(arguments.left(aliasAt));
    // Quotes are removed only when they stand at both ends of the path.
    if (path.size() >= 2 && path.front() == u'"' && path.back() == u'"')
        path = path.mid(1, path.size() - 2);
    const QList<QStringView> aliasWords = splitWords(arguments.mid(aliasAt + kAliasKeyword.size()));
    if (path.isEmpty() || aliasWords.isEmpty())
        return MciError::MissingParameter;
    if (!onlyFlagsFrom(aliasWords, 1))
        return MciError::UnexpectedWords;

    // Reopening the alias already open reports AliasInUse rather than DeviceBusy, because this
    // check comes first.
    if (isOpenAlias(aliasWords.front()))
        return MciError::AliasInUse;
    if (!m_alias.isEmpty())
        return MciError::DeviceBusy;

    // A failed open leaves m_alias empty, so the device stays closed.
    const MciError error = toError(m_backend.open(path.toString()));
    if (error == MciError::None) {
        m_alias = aliasWords.front().toString();
        m_paused = false;
    }
    return error;
}

MciError MciInterpreter::seek(const QList<QStringView> &words)
{
    if (words.size() < 4)
        return MciError::MissingParameter;
    if (!sameWord(words[2], u"to"))
        return MciError::UnexpectedWords;
    if (!onlyFlagsFrom(words, 4))
        return MciError::UnexpectedWords;

    qint64 position = 0;
    // "start" is position 0.
    if (!sameWord(words[3], u"start")) {
        bool number = false;
        // A fraction, a sign with no digits, or any other word that is not a whole number yields
        // BadPosition.
        position = words[3].toLongLong(&number);
        if (!number)
            return MciError::BadPosition;
    }
    // The game sends "seek ... to -1" before its first "play": the piece is at its
    // beginning then, and a negative position leaves it where it is.
    if (position < 0)
        return MciError::None;
    if (!m_backend.seek(position))
        return MciError::DeviceFailed;
    m_paused = false;
    return MciError::None;
}

MciError MciInterpreter::status(const QList<QStringView> &words, QString &answer)
{
    if (words.size() < 3)
        return MciError::MissingParameter;
    if (!onlyFlagsFrom(words, 3))
        return MciError::UnexpectedWords;

    if (sameWord(words[2], u"mode")) {
        answer = modeText(m_backend.mode(), m_paused);
        return MciError::None;
    }
    // The position is the backend's value in milliseconds, written as a decimal number.
    if (sameWord(words[2], u"position")) {
        answer = QString::number(m_backend.position());
        return MciError::None;
    }
    return MciError::UnexpectedWords;
}

bool MciInterpreter::isOpenAlias(QStringView alias) const
{
    // An empty alias never matches, so every command before a successful "open" gets
    // UnknownDevice.
    return !m_alias.isEmpty() && sameWord(alias, m_alias);
}
