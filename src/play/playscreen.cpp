#include "playscreen.h"

#include "ghostmark.h"
#include "guidewidget.h"
#include "statusstrip.h"
#include "platform/audio.h"
#include "platform/fonts.h"
#include "platform/twips.h"
#include "results/resultscreen.h"
#include "results/sentencefigures.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

const QString kTitle = QStringLiteral("Sorakey");
constexpr double kScreenPoints = 9;
constexpr double kCountDownPoints = 18;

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
    , m_previousBest(std::move(services.previousBest))
    , m_bestRun(std::move(services.bestRun))
    , m_run(g, files,
            services.clock ? std::move(services.clock) : CourseRun::Clock([this] { return m_monotonic.elapsed(); }),
            services.wallClock ? std::move(services.wallClock) : CourseRun::WallClock(&QTime::currentTime))
{
    m_monotonic.start();
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(kTitle);
    // The kana line adds its band above the guide, and everything from the guide down
    // moves down by it; the status strip adds its height under the screen's own area.
    // That size is the screen's first and smallest; made larger or maximised,
    // everything on it scales.
    const bool kanaLine = g.kanaLine == 1;
    const int band = kanaLine ? GuideWidget::kKanaBandTwips : 0;
    const int stripTwips = g.playInfo == 1 ? StatusStrip::kHeightTwips : 0;
    m_designSize = QSize(Twips::toPixels(8355, this), Twips::toPixels(1500 + band + stripTwips, this));
    setMinimumSize(m_designSize);
    resize(m_designSize);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setFont(gothic(kScreenPoints));
    // The keys go to the screen itself once the course runs (it takes the focus when
    // Start is pressed), but a click on its empty background must not take the focus
    // from the start button.
    setFocusPolicy(Qt::NoFocus);
    // A Japanese input method left on would swallow the romaji keys.
    setAttribute(Qt::WA_InputMethodEnabled, false);

    // Made before the start button, which stands over the guide's area.
    m_guide = new GuideWidget(this, [this] { return m_run.now(); }, kanaLine);
    place(m_guide, m_guide->geometry());
    m_unusedLabel = new QLabel(this);
    m_unusedLabel->setObjectName(QStringLiteral("Label3"));
    m_unusedLabel->hide();

    // The count-down counts in the guide's line, which stays empty until "GO!!";
    // "フライング" stands in the margin under it, clear of the guide.
    m_countDownSign = new QLabel(this);
    m_countDownSign->setObjectName(QStringLiteral("CountDownSign"));
    m_countDownSign->setAlignment(Qt::AlignCenter);
    QFont signFont = gothic(kCountDownPoints);
    signFont.setBold(true);
    m_countDownSign->setFont(signFont);
    place(m_countDownSign, Twips::rect(120, 720 + band, 8175, 495, this), kCountDownPoints);
    m_countDownSign->hide();
    m_falseStartSign = new QLabel(QStringLiteral("フライング"), this);
    m_falseStartSign->setObjectName(QStringLiteral("FalseStartSign"));
    place(m_falseStartSign, Twips::rect(120, 1230 + band, 8175, 255, this));
    m_falseStartSign->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette warning = m_falseStartSign->palette();
    warning.setColor(QPalette::WindowText, QColor(200, 0, 0));
    m_falseStartSign->setPalette(warning);
    m_falseStartSign->hide();

    if (g.playInfo == 1) {
        m_strip = new StatusStrip(this);
        place(m_strip, Twips::rect(0, 1500 + band, 8355, StatusStrip::kHeightTwips, this));
    }

    m_startButton = new QPushButton(QStringLiteral("Start"), this);
    m_startButton->setObjectName(QStringLiteral("StartBtn"));
    place(m_startButton, Twips::rect(3480, 480, 1215, 495, this));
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
    m_signTimer = makeTimer(this, "SignTimer", 50);
    connect(m_signTimer, &QTimer::timeout, this, &PlayScreen::refreshSigns);
}

PlayScreen::~PlayScreen() = default;

void PlayScreen::place(QWidget *widget, const QRect &designRect, double designPoints)
{
    widget->setGeometry(designRect);
    m_placed.push_back({widget, designRect, designPoints});
}

void PlayScreen::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The screen's own layout, as large as the window lets it be in both directions,
    // in the middle of the window.
    const double scale = std::max(1.0, std::min(double(width()) / m_designSize.width(),
                                                double(height()) / m_designSize.height()));
    const QPoint offset((width() - qRound(m_designSize.width() * scale)) / 2,
                        (height() - qRound(m_designSize.height() * scale)) / 2);
    setFont(gothic(kScreenPoints * scale));
    for (const Placed &placed : m_placed) {
        const QRect &r = placed.designRect;
        placed.widget->setGeometry(QRect(qRound(r.x() * scale), qRound(r.y() * scale), qRound(r.width() * scale),
                                         qRound(r.height() * scale))
                                       .translated(offset));
        if (placed.designPoints > 0) {
            QFont font = placed.widget->font();
            font.setPointSizeF(placed.designPoints * scale);
            placed.widget->setFont(font);
        }
    }
}

void PlayScreen::startClicked()
{
    m_startButton->hide();
    setFocus();
    // The output may have closed while nothing sounded; it opens during the count-down,
    // before the music at "GO!!" and the first key sound.
    m_audio.prepareOutput();
    m_run.start();
    m_countDownTimer->start();
    m_signTimer->start();
    refreshSigns();
}

void PlayScreen::startAtOnce()
{
    if (m_run.stage() == CourseRun::Stage::Waiting && !m_closing)
        startClicked();
}

void PlayScreen::refreshStrip(bool countsOnly)
{
    if (!m_strip)
        return;
    const CourseRun::Progress progress = m_run.progress(m_run.now());
    if (countsOnly)
        m_strip->showCounts(progress);
    else
        m_strip->showProgress(progress);
}

void PlayScreen::refreshSigns()
{
    const qint64 now = m_run.now();
    const QString sign = m_run.countDownSign(now);
    if (sign != m_countDownSign->text())
        m_countDownSign->setText(sign);
    m_countDownSign->setVisible(!sign.isEmpty());
    const bool falseStart = m_run.falseStartShown(now);
    m_falseStartSign->setVisible(falseStart);
    const bool counting = m_run.stage() == CourseRun::Stage::CountDown || m_run.stage() == CourseRun::Stage::Ready;
    if (!counting && !falseStart)
        m_signTimer->stop();
}

void PlayScreen::countDownTick()
{
    const CourseRun::CountDownStep step = m_run.countDownTick();
    switch (step.kind) {
    case CourseRun::CountDownStep::Kind::Ready:
        // The file is loaded and its CRC-32 known: the best run of the same questions
        // is read now, a second before "GO!!", never while the player types.
        if (m_rival) {
            m_ghost = m_rival;
        } else if (m_g.ghost == 1 && m_bestRun) {
            if (const std::optional<History::RunRecord> best = m_bestRun(m_g.strCourse, m_run.fileCrc()))
                m_ghost = Ghost::fromRun(*best);
        }
        m_guide->showCall(QStringLiteral("Ready!?"));
        refreshStrip();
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

    m_audio.playMusic();
    m_guide->showCall(QStringLiteral("GO!!"));
    m_guide->showGuideLines();
    m_sentenceCheckTimer->start();
    m_clockTimer->start();
    showSentence();
    m_countDownTimer->stop();
    m_musicTimer->start();
    refreshSigns();
    refreshStrip();
}

void PlayScreen::showSentence()
{
    m_guide->showSentence(m_run.sentence(), m_run.guide(), m_run.typed());
    refreshGhost();
}

void PlayScreen::refreshGhost()
{
    // The mark moves with the sentence check and with each new sentence: a binary
    // search and a repaint only when the mark has moved.
    if (!m_ghost || m_run.stage() != CourseRun::Stage::Playing) {
        m_guide->showGhost({});
        return;
    }
    const Ghost::Position at = m_ghost->at(m_run.now() - m_run.goAt());
    m_guide->showGhost(GhostMark::of(at, m_run.questions().intQuestion, int(m_run.guide().size())));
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
        if (step.beforeGo) {
            refreshSigns();
            m_signTimer->start();
        }
        if (step.outcome.verdict != RomajiMatcher::Verdict::Accepted && m_run.stage() == CourseRun::Stage::Playing)
            m_guide->flashNext(m_run.guide(), m_run.typed());
        if (step.courseFinished) {
            finished = true;
            break;
        }
    }
    // The last key of the course shows the final figures whole.
    refreshStrip(!finished);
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
        m_guide->showTyped(m_run.guide(), m_run.typed());
    }
}

void PlayScreen::playEffect(RomajiMatcher::Sound sound)
{
    if (sound == RomajiMatcher::Sound::Accept)
        m_audio.playSound(m_files.acceptSound(), Audio::kSndAsync);
    else if (sound == RomajiMatcher::Sound::Miss)
        m_audio.playSound(m_files.missSound(), Audio::kSndAsync);
}

void PlayScreen::sentenceCheckTick()
{
    const bool finished = m_run.sentenceCheck();
    showSentence();
    // The strip's clock moves with the check, ten times a second.
    refreshStrip();
    if (finished) {
        // The check stops with the course: it never moves past the end marker.
        m_sentenceCheckTimer->stop();
        showResult();
        return;
    }
    setWindowTitle(m_run.title());
}

void PlayScreen::keepRecord(ResultScreen *result)
{
    // The record goes to the keeper as the course ends; the keeper writes it on its
    // own thread, so the result screen opens without waiting for the file. The best so
    // far is asked first, so that this run is never its own previous best.
    std::optional<History::RunRecord> record = m_run.takeRecord();
    if (record && result) {
        result->setSentenceFigures(sentenceFigures(*record, m_run.questions()));
        if (record->completed && m_previousBest)
            result->setPreviousBest(m_previousBest(*record));
        if (record->completed && m_ghost)
            result->setGhostLine(ghostFinishLine(record->time, m_ghost->time()));
    }
    if (record && m_keepRun)
        m_keepRun(std::move(*record));
}

void PlayScreen::showResult()
{
    m_guide->hideMissFlash();
    ResultScreen result(m_g, m_files, this, m_transport);
    keepRecord(&result);
    if (result.exec() == QDialog::Accepted && !m_closing) {
        m_retryRequested = result.retryRequested();
        accept();
    }
}

void PlayScreen::musicTick()
{
    // The piece loops: once it has ended (or stopped for any reason) it starts again.
    if (!m_audio.isMusicPlaying())
        m_audio.playMusicFromStart();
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
        m_signTimer->stop();
        m_audio.playSound(QString(), 0);
        m_audio.stopMusic();
    }
    QDialog::done(result);
}
