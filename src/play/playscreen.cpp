#include "playscreen.h"

#include "musiccommands.h"
#include "platform/audio.h"
#include "platform/fonts.h"
#include "platform/textfit.h"
#include "platform/twips.h"
#include "results/resultscreen.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

const QString kTitle = QStringLiteral("Sorakey");

QLabel *makeLabel(QWidget *parent, const char *name, const QFont &font)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(font);
    label->hide();
    return label;
}

QFont gothic(double pointSize)
{
    QFont font(Fonts::kProportionalGothic);
    font.setPointSizeF(pointSize);
    return font;
}

QTimer *makeTimer(QObject *parent, const char *name, int intervalMs)
{
    auto *timer = new QTimer(parent);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(intervalMs);
    timer->setTimerType(Qt::PreciseTimer);
    return timer;
}

void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

void showMessage(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, kTitle, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

PlayScreen::PlayScreen(Globals &g, const GameFiles &files, Audio &audio, QWidget *parent, Services services)
    : QDialog(parent)
    , m_g(g)
    , m_files(files)
    , m_audio(audio)
    , m_transport(std::move(services.transport))
    , m_keepRun(std::move(services.keepRun))
    , m_run(g, files,
            services.clock ? std::move(services.clock) : CourseRun::Clock([this] { return m_monotonic.elapsed(); }),
            services.wallClock ? std::move(services.wallClock) : CourseRun::WallClock(&QTime::currentTime))
    , m_sentenceFont(gothic(15.75))
    , m_guideFont(gothic(18))
{
    m_monotonic.start();
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(kTitle);
    setFixedSize(Twips::toPixels(8355, this), Twips::toPixels(1500, this));
    setFont(gothic(9));
    // The keys go to the screen itself once the course runs (it takes the focus when
    // Start is pressed), but a click on its empty background must not take the focus
    // from the start button.
    setFocusPolicy(Qt::NoFocus);
    // A Japanese input method left on would swallow the romaji keys.
    setAttribute(Qt::WA_InputMethodEnabled, false);

    m_sentenceLabel = makeLabel(this, "Label1", m_sentenceFont);
    m_sentenceLabel->setGeometry(Twips::rect(120, 120, 8175, 495, this));
    m_guideLabel = makeLabel(this, "Label2", m_guideFont);
    m_guideLabel->setGeometry(Twips::rect(120, 720, 8175, 495, this));
    m_unusedLabel = makeLabel(this, "Label3", gothic(9));
    // The typed text lies over the guide in blue: the typed part of the guide shows
    // blue, the rest keeps the ordinary colour.
    m_typedLabel = makeLabel(this, "Label4", m_guideFont);
    m_typedLabel->setGeometry(m_guideLabel->geometry());
    m_typedLabel->setAttribute(Qt::WA_TranslucentBackground);
    setTextColour(m_typedLabel, QColor(0, 0, 255));
    m_typedLabel->raise();
    // After a wrong key the next expected character shows red for a moment, a sign
    // that also works with the sound off.
    m_missFlash = makeLabel(this, "MissFlash", m_guideFont);
    m_missFlash->setAttribute(Qt::WA_TranslucentBackground);
    setTextColour(m_missFlash, QColor(255, 0, 0));
    m_missFlash->raise();
    m_missFlashTimer = new QTimer(this);
    m_missFlashTimer->setSingleShot(true);
    m_missFlashTimer->setInterval(kMissFlashMs);
    connect(m_missFlashTimer, &QTimer::timeout, m_missFlash, &QWidget::hide);

    m_startButton = new QPushButton(QStringLiteral("Start"), this);
    m_startButton->setObjectName(QStringLiteral("StartBtn"));
    m_startButton->setGeometry(Twips::rect(3480, 480, 1215, 495, this));
    m_startButton->setDefault(true);
    m_startButton->setFocus();
    connect(m_startButton, &QPushButton::clicked, this, &PlayScreen::startClicked);

    m_sentenceCheckTimer = makeTimer(this, "Timer1", CourseRun::kSentenceCheckMs);
    m_clockTimer = makeTimer(this, "Timer2", CourseRun::kClockTickMs);
    m_countDownTimer = makeTimer(this, "Timer3", CourseRun::kCountDownMs);
    m_musicTimer = makeTimer(this, "Timer4", CourseRun::kMusicCheckMs);
    connect(m_sentenceCheckTimer, &QTimer::timeout, this, &PlayScreen::sentenceCheckTick);
    connect(m_clockTimer, &QTimer::timeout, this, [this] { m_run.updateClock(); });
    connect(m_countDownTimer, &QTimer::timeout, this, &PlayScreen::countDownTick);
    connect(m_musicTimer, &QTimer::timeout, this, &PlayScreen::musicTick);
}

PlayScreen::~PlayScreen() = default;

void PlayScreen::startClicked()
{
    m_startButton->hide();
    setFocus();
    // The output may have closed while nothing sounded; it opens during the count-down,
    // before the music at "GO!!" and the first key sound.
    m_audio.prepareOutput();
    m_run.start();
    m_countDownTimer->start();
}

void PlayScreen::countDownTick()
{
    const CourseRun::CountDownStep step = m_run.countDownTick();
    switch (step.kind) {
    case CourseRun::CountDownStep::Kind::Ready:
        m_sentenceLabel->setText(QStringLiteral("Ready!?"));
        m_sentenceLabel->show();
        return;
    case CourseRun::CountDownStep::Kind::LoadFailed:
        m_countDownTimer->stop();
        showMessage(this, step.message);
        reject();
        return;
    case CourseRun::CountDownStep::Kind::EndProgram:
        // A question file without its end marker ends the whole program.
        m_countDownTimer->stop();
        showMessage(this, step.message);
        reject();
        QCoreApplication::exit(0);
        return;
    case CourseRun::CountDownStep::Kind::Go:
        break;
    }

    m_audio.sendMusicCommand(MusicCommands::kSeekCurrent);
    m_audio.sendMusicCommand(MusicCommands::kPlay);
    m_sentenceLabel->setText(QStringLiteral("GO!!"));
    m_sentenceLabel->show();
    m_guideLabel->show();
    m_typedLabel->clear();
    m_typedLabel->show();
    m_sentenceCheckTimer->start();
    m_clockTimer->start();
    showSentence();
    m_countDownTimer->stop();
    m_musicTimer->start();
}

void PlayScreen::showSentence()
{
    m_sentenceLabel->setFont(TextFit::fittingFont(m_sentenceFont, m_run.sentence(), m_sentenceLabel->width()));
    m_sentenceLabel->setText(m_run.sentence());
    showGuide();
}

void PlayScreen::showGuide()
{
    // The guide and the typed text must share one font so that they line up; the
    // guide is the longer of the two. Most keys leave the guide as it is, and then the
    // font fitted to it stands.
    if (m_run.guide() != m_fittedGuide) {
        m_fittedGuide = m_run.guide();
        const QFont font = TextFit::fittingFont(m_guideFont, m_fittedGuide, m_guideLabel->width());
        m_guideLabel->setFont(font);
        m_typedLabel->setFont(font);
        m_guideLabel->setText(m_fittedGuide);
    }
    m_typedLabel->setText(m_run.typed());
}

bool PlayScreen::event(QEvent *event)
{
    // Tab is a key like any other once the course runs, not a move of the focus.
    if (event->type() == QEvent::KeyPress && m_run.stage() != CourseRun::Stage::Waiting) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QDialog::event(event);
}

void PlayScreen::keyPressEvent(QKeyEvent *event)
{
    if (m_run.stage() == CourseRun::Stage::Waiting) {
        // Escape leaves; Enter presses the start button, as any dialog's default button.
        if (event->key() == Qt::Key_Escape)
            reject();
        else
            QDialog::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    const qint16 sentenceBefore = m_run.questions().intQuestion;
    bool finished = false;
    for (const QChar c : event->text()) {
        const CourseRun::KeyStep step = m_run.key(qint16(c.unicode()));
        if (step.outcome.verdict == RomajiMatcher::Verdict::Escape) {
            reject();
            return;
        }
        playEffect(step.outcome.sound);
        if (step.outcome.verdict != RomajiMatcher::Verdict::Accepted)
            flashNextCharacter();
        if (step.courseFinished) {
            finished = true;
            break;
        }
    }
    if (finished) {
        m_sentenceCheckTimer->stop();
        showSentence();
        showResult();
        return;
    }
    if (m_run.questions().intQuestion != sentenceBefore) {
        // The key finished a sentence and the next one is up.
        showSentence();
        setWindowTitle(m_run.title());
    } else {
        showGuide();
    }
}

void PlayScreen::playEffect(RomajiMatcher::Sound sound)
{
    if (sound == RomajiMatcher::Sound::Accept)
        m_audio.playSound(m_files.acceptSound(), Audio::kSndAsync);
    else if (sound == RomajiMatcher::Sound::Miss)
        m_audio.playSound(m_files.missSound(), Audio::kSndAsync);
}

void PlayScreen::flashNextCharacter()
{
    const QString &guide = m_run.guide();
    const QString &typed = m_run.typed();
    if (m_run.stage() != CourseRun::Stage::Playing || typed.size() >= guide.size())
        return;
    const QFont font = m_guideLabel->font();
    const QFontMetrics metrics(font);
    const QString next = guide.mid(typed.size(), 1);
    const int left = metrics.horizontalAdvance(typed);
    m_missFlash->setFont(font);
    m_missFlash->setText(next);
    m_missFlash->setGeometry(m_guideLabel->x() + left, m_guideLabel->y(), metrics.horizontalAdvance(next) + 2,
                             m_guideLabel->height());
    m_missFlash->show();
    m_missFlash->raise();
    m_missFlashTimer->start();
}

void PlayScreen::sentenceCheckTick()
{
    const bool finished = m_run.sentenceCheck();
    showSentence();
    if (finished) {
        // The check stops with the course: it never moves past the end marker.
        m_sentenceCheckTimer->stop();
        showResult();
        return;
    }
    setWindowTitle(m_run.title());
}

void PlayScreen::keepRecord()
{
    // The record goes to the keeper as the course ends; the keeper writes it on its
    // own thread, so the result screen opens without waiting for the file.
    std::optional<History::RunRecord> record = m_run.takeRecord();
    if (record && m_keepRun)
        m_keepRun(std::move(*record));
}

void PlayScreen::showResult()
{
    keepRecord();
    m_missFlash->hide();
    ResultScreen result(m_g, m_files, this, m_transport);
    if (result.exec() == QDialog::Accepted && !m_closing)
        accept();
}

void PlayScreen::musicTick()
{
    QString mode;
    m_audio.sendMusicCommand(MusicCommands::kStatusMode, &mode);
    if (mode != MusicCommands::kPlaying) {
        m_audio.sendMusicCommand(MusicCommands::kStop);
        m_audio.sendMusicCommand(MusicCommands::kRewind);
        m_audio.sendMusicCommand(MusicCommands::kPlay);
    }
    m_run.timeCheck();
}

void PlayScreen::done(int result)
{
    if (!m_closing) {
        m_closing = true;
        // A course left with Escape is kept too (a finished one was kept already).
        keepRecord();
        m_sentenceCheckTimer->stop();
        m_clockTimer->stop();
        m_countDownTimer->stop();
        m_musicTimer->stop();
        m_audio.playSound(QString(), 0);
        m_audio.sendMusicCommand(MusicCommands::kStop);
        m_audio.sendMusicCommand(MusicCommands::kRewind);
    }
    QDialog::done(result);
}
