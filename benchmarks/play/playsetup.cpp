#include "playsetup.h"


#include <QByteArrayList>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QEventLoop>
#include <QTime>
#include <QTimer>

#include <array>
#include <utility>

namespace {

struct Word
{
    const char *text;
    const char *romaji;
};

// Words for the sentences of the long course; their romaji holds the spellings that
// have alternatives (si, ti, tu, zi, sya, ...), so the guide is respelled as in a real
// course.
constexpr std::array kWords{
    Word{"空", "sora"},         Word{"海辺", "umibe"},       Word{"山道", "yamamiti"},
    Word{"風車", "kazaguruma"}, Word{"花火", "hanabi"},      Word{"小鳥", "kotori"},
    Word{"月夜", "tukiyo"},     Word{"星座", "seiza"},       Word{"夕立", "yuudati"},
    Word{"雪国", "yukiguni"},   Word{"川岸", "kawagisi"},    Word{"森林", "sinrin"},
    Word{"写真", "syasin"},     Word{"地図", "tizu"},        Word{"時計", "tokei"},
    Word{"自転車", "zitensya"}, Word{"汽車", "kisya"},       Word{"茶畑", "tyabatake"},
    Word{"富士", "fuzi"},       Word{"辞書", "zisyo"},       Word{"机", "tukue"},
};

const char *const kParticles[] = {"と", "の", "を", "に"};
const char *const kParticleRomaji[] = {"to", "no", "wo", "ni"};

// kSentences sentences of five words each (about 27 keys a sentence), then the end
// marker: more keys than any run of the benchmarks types, so the course never ends.
QByteArray longCourse()
{
    QByteArray text;
    unsigned state = 12345;
    const auto next = [&state](unsigned range) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % range;
    };
    for (int sentence = 0; sentence < PlaySetup::kSentences; ++sentence) {
        QByteArray shown;
        QByteArray romaji;
        for (int word = 0; word < 5; ++word) {
            const Word &w = kWords[next(kWords.size())];
            shown += w.text;
            romaji += w.romaji;
            if (word < 4) {
                const unsigned p = next(4);
                shown += kParticles[p];
                romaji += kParticleRomaji[p];
            }
        }
        text += shown + ',' + romaji + '\n';
    }
    text += "終わり,owari\n";
    return text;
}

// A best run of the long course for the ghost to race: every key right, one every
// 150 ms, each sentence's first 400 ms after it came up. The screen asks for it during the
// count-down and moves the ghost's mark with the sentence check.
History::RunRecord ghostRun()
{
    History::RunRecord run;
    run.course = QStringLiteral("file");
    run.completed = true;
    qint64 ms = 0;
    const QList<QByteArray> lines = longCourse().split('\n');
    for (const QByteArray &line : lines) {
        const qsizetype comma = line.indexOf(',');
        if (comma < 0 || line.startsWith("終わり"))
            continue;
        const QString guide = QString::fromLatin1(line.mid(comma + 1));
        const qint16 sentence = qint16(run.guides.size());
        run.guides.push_back(guide);
        for (qsizetype i = 0; i < guide.size(); ++i) {
            History::KeyRecord key;
            key.sentence = sentence;
            key.position = qint16(i + 1);
            key.expected = key.typed = guide[i];
            key.delayMs = i == 0 ? 400 : 150;
            ms += key.delayMs;
            run.keys.push_back(key);
        }
    }
    run.time = qint32(ms / 10);
    return run;
}

bool copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

} // namespace

void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void preparePlayBenchmarkEnvironment()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) {
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", "/dev/null");
    }
}

PlaySetup::PlaySetup()
{
    m_error = writeProgramFolder();
    if (!m_error.isEmpty())
        return;
    m_files.emplace(m_folder.path());

    m_g.strCourse = QStringLiteral("file");
    m_g.strFilePath = m_folder.filePath(QStringLiteral("long.txt"));
    m_g.strIniPath = m_files->settings();
    m_g.intInputView = 1;
    m_g.intNetRanking = 0;

    m_audio = std::make_unique<AudioSession>();
    if (m_audio->openMusic(m_files->music()) != 0) {
        m_error = QStringLiteral("the music did not open");
        return;
    }

    PlayScreen::Services services;
    // The system's time of day; the first call comes right after the play clock starts.
    services.wallClock = [this] {
        if (!m_goAt)
            m_goAt = SteadyClock::now();
        return QTime::currentTime();
    };
    // The course never ends, so nothing is ever sent; should it end, nothing leaves the machine.
    services.transport = [](const QByteArray &, const QString &) { return Registration::Answer{}; };
    services.bestRun = [](const QString &, quint32) { return std::optional(ghostRun()); };
    m_screen = std::make_unique<PlayScreen>(m_g, *m_files, *m_audio, nullptr, std::move(services));
    m_screen->show();
    m_screen->activateWindow();
}

PlaySetup::~PlaySetup()
{
    // The screen stops the music before the session closes the output.
    m_screen.reset();
    m_audio.reset();
}

QString PlaySetup::writeProgramFolder()
{
    if (!m_folder.isValid())
        return QStringLiteral("no temporary folder: ") + m_folder.errorString();
    const QDir source(QStringLiteral(SORAKEY_SOURCE_DATA_DIR));
    if (!QDir(m_folder.path()).mkpath(QStringLiteral("data")))
        return QStringLiteral("cannot make the data folder");
    for (const char *name : {"5thSunshine.mid", "pa.wav", "bu.wav"}) {
        const QString file = QString::fromLatin1(name);
        if (!copyFile(source.filePath(file), m_folder.filePath(QStringLiteral("data/") + file)))
            return QStringLiteral("cannot copy ") + source.filePath(file);
    }
    QFile course(m_folder.filePath(QStringLiteral("long.txt")));
    if (!course.open(QIODevice::WriteOnly) || course.write(longCourse()) < 0)
        return QStringLiteral("cannot write the course");
    return QString();
}

bool PlaySetup::startAndWaitForGo(int timeoutMs)
{
    auto *start = m_screen->findChild<QPushButton *>(QStringLiteral("StartBtn"));
    if (!start)
        return false;
    start->click();
    QElapsedTimer waited;
    waited.start();
    while (m_screen->course().stage() != CourseRun::Stage::Playing) {
        if (waited.elapsed() > timeoutMs || !m_screen->isVisible())
            return false;
        runEventLoop(10);
    }
    return m_goAt.has_value();
}

QString PlaySetup::musicMode()
{
    return m_audio->musicMode();
}

QChar PlaySetup::expectedKey() const
{
    const QString &guide = m_screen->course().guide();
    const qsizetype typed = m_screen->course().typed().size();
    return typed < guide.size() ? guide.at(typed) : QChar();
}
