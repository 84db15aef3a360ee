#include "playscreen.h"

#include "musiccommands.h"
#include "platform/effects.h"
#include "platform/fonts.h"
#include "platform/mci.h"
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

QLabel *makeLabel(QWidget *parent, const char *name, double pointSize)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    QFont font(Fonts::kProportionalGothic);
    font.setPointSizeF(pointSize);
    label->setFont(font);
    label->hide();
    return label;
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

Main::Main(Globals &g, const QString &programFolder, QWidget *parent)
    : QDialog(parent)
    , m_g(g)
    , m_programFolder(programFolder)
    , m_run(g, programFolder, [this] { return m_monotonic.elapsed(); })
{
    m_monotonic.start();
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(kTitle);
    setFixedSize(Twips::toPixels(8355, this), Twips::toPixels(1500, this));
    QFont controlFont(Fonts::kProportionalGothic);
    controlFont.setPointSizeF(9);
    setFont(controlFont);
    setFocusPolicy(Qt::StrongFocus);
    // A Japanese input method left on would swallow the romaji keys.
    setAttribute(Qt::WA_InputMethodEnabled, false);

    m_label1 = makeLabel(this, "Label1", 15.75);
    m_label1->setGeometry(Twips::rect(120, 120, 8175, 495, this));
    m_label2 = makeLabel(this, "Label2", 18);
    m_label2->setGeometry(Twips::rect(120, 720, 8175, 495, this));
    m_label3 = makeLabel(this, "Label3", 9);
    // The typed text lies over the guide in blue: the typed part of the guide shows
    // blue, the rest keeps the ordinary colour.
    m_label4 = makeLabel(this, "Label4", 18);
    m_label4->setGeometry(m_label2->geometry());
    m_label4->setAttribute(Qt::WA_TranslucentBackground);
    QPalette blue = m_label4->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    m_label4->setPalette(blue);
    m_label4->raise();

    m_startBtn = new QPushButton(QStringLiteral("Start"), this);
    m_startBtn->setObjectName(QStringLiteral("StartBtn"));
    m_startBtn->setGeometry(Twips::rect(3480, 480, 1215, 495, this));
    m_startBtn->setDefault(true);
    m_startBtn->setFocus();
    connect(m_startBtn, &QPushButton::clicked, this, &Main::startClicked);

    m_timer1 = makeTimer(this, "Timer1", CourseRun::kSentenceCheckMs);
    m_timer2 = makeTimer(this, "Timer2", CourseRun::kClockTickMs);
    m_timer3 = makeTimer(this, "Timer3", CourseRun::kCountDownMs);
    m_timer4 = makeTimer(this, "Timer4", CourseRun::kMusicCheckMs);
    connect(m_timer1, &QTimer::timeout, this, &Main::sentenceCheckTick);
    connect(m_timer2, &QTimer::timeout, this, [this] { m_run.updateClock(); });
    connect(m_timer3, &QTimer::timeout, this, &Main::countDownTick);
    connect(m_timer4, &QTimer::timeout, this, &Main::musicTick);
}

Main::~Main() = default;

void Main::startClicked()
{
    m_startBtn->hide();
    setFocus();
    m_run.start();
    m_timer3->start();
}

void Main::countDownTick()
{
    const CourseRun::CountDownStep step = m_run.countDownTick();
    switch (step.kind) {
    case CourseRun::CountDownStep::Kind::Ready:
        m_label1->setText(QStringLiteral("Ready!?"));
        m_label1->show();
        return;
    case CourseRun::CountDownStep::Kind::LoadFailed:
        m_timer3->stop();
        showMessage(this, step.message);
        reject();
        return;
    case CourseRun::CountDownStep::Kind::EndProgram:
        // A question file without its end marker ends the whole program.
        m_timer3->stop();
        showMessage(this, step.message);
        reject();
        QCoreApplication::exit(0);
        return;
    case CourseRun::CountDownStep::Kind::Go:
        break;
    }

    Mci::mciSendString(MusicCommands::kSeekCurrent);
    Mci::mciSendString(MusicCommands::kPlay);
    m_label1->setText(QStringLiteral("GO!!"));
    m_label1->show();
    m_label2->show();
    m_label4->clear();
    m_label4->show();
    m_timer1->start();
    m_timer2->start();
    showSentence();
    m_timer3->stop();
    m_timer4->start();
}

void Main::showSentence()
{
    m_label1->setText(m_run.sentence());
    m_label2->setText(m_run.guide());
    m_label4->setText(m_run.typed());
}

bool Main::event(QEvent *event)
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

void Main::keyPressEvent(QKeyEvent *event)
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
    for (const QChar c : event->text()) {
        const RomajiMatcher::Outcome outcome = m_run.key(qint16(c.unicode()));
        if (outcome.verdict == RomajiMatcher::Verdict::Escape) {
            reject();
            return;
        }
        playEffect(outcome.sound);
    }
    m_label2->setText(m_run.guide());
    m_label4->setText(m_run.typed());
}

void Main::playEffect(RomajiMatcher::Sound sound)
{
    if (sound == RomajiMatcher::Sound::Accept)
        Effects::PlaySound(m_programFolder + QStringLiteral("/data/pa.wav"), Effects::kSndAsync);
    else if (sound == RomajiMatcher::Sound::Miss)
        Effects::PlaySound(m_programFolder + QStringLiteral("/data/bu.wav"), Effects::kSndAsync);
}

void Main::sentenceCheckTick()
{
    const bool finished = m_run.sentenceCheck();
    showSentence();
    if (finished) {
        // The check stops with the course: it never moves past the end marker.
        m_timer1->stop();
        showResult();
        return;
    }
    setWindowTitle(m_run.title());
}

void Main::showResult()
{
    Result result(m_g, m_programFolder, this);
    if (result.exec() == QDialog::Accepted && !m_closing)
        accept();
}

void Main::musicTick()
{
    QString mode;
    Mci::mciSendString(MusicCommands::kStatusMode, &mode);
    if (mode != MusicCommands::kPlaying) {
        Mci::mciSendString(MusicCommands::kStop);
        Mci::mciSendString(MusicCommands::kRewind);
        Mci::mciSendString(MusicCommands::kPlay);
    }
    m_run.timeCheck(QTime::currentTime());
}

void Main::done(int result)
{
    if (!m_closing) {
        m_closing = true;
        m_timer1->stop();
        m_timer2->stop();
        m_timer3->stop();
        m_timer4->stop();
        Effects::PlaySound(QString(), 0);
        Mci::mciSendString(MusicCommands::kStop);
        Mci::mciSendString(MusicCommands::kRewind);
    }
    QDialog::done(result);
}
