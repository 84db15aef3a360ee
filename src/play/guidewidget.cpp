#include "guidewidget.h"

#include "kanaline.h"
#include "platform/fonts.h"
#include "platform/textfit.h"
#include "platform/twips.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {

// Places on the play screen, in twips.
constexpr int kLeft = 120;
constexpr int kWidth = 8175;
constexpr int kLineHeight = 495;
constexpr int kSentenceTop = 120;
constexpr int kGuideTop = 720;
// The kana line, when it is on, in the band it adds above the guide.
constexpr int kKanaLineTop = 690;
constexpr int kKanaLineHeight = 375;

QFont gothic(double pointSize)
{
    QFont font(Fonts::kProportionalGothic);
    font.setPointSizeF(pointSize);
    return font;
}

void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

GuideWidget::GuideWidget(QWidget *screen, Clock clock, bool kanaLine)
    : QWidget(screen)
    , m_sentenceFont(gothic(15.75))
    , m_guideFont(gothic(18))
    , m_kanaFont(gothic(12))
{
    setObjectName(QStringLiteral("Guide"));
    const int guideTop = kGuideTop + (kanaLine ? kKanaBandTwips : 0);
    const QRect area = Twips::rect(kLeft, kSentenceTop, kWidth, guideTop + kLineHeight - kSentenceTop, screen);
    setGeometry(area);
    const auto line = [screen, area](int top, int height = kLineHeight) {
        return Twips::rect(kLeft, top, kWidth, height, screen).translated(-area.topLeft());
    };

    m_sentenceLabel = makeLabel("Label1", m_sentenceFont);
    m_sentenceLabel->setGeometry(line(kSentenceTop));
    if (kanaLine) {
        m_kanaLine = new KanaLine(this);
        m_kanaLine->setFont(m_kanaFont);
        m_kanaLine->setGeometry(line(kKanaLineTop, kKanaLineHeight));
        m_kanaLine->hide();
    }
    m_guideLabel = makeLabel("Label2", m_guideFont);
    m_guideLabel->setGeometry(line(guideTop));
    // The typed text lies over the guide in blue: the typed part of the guide shows
    // blue, the rest keeps the ordinary colour.
    m_typedLabel = makeLabel("Label4", m_guideFont);
    m_typedLabel->setGeometry(m_guideLabel->geometry());
    m_typedLabel->setAttribute(Qt::WA_TranslucentBackground);
    setTextColour(m_typedLabel, QColor(0, 0, 255));
    m_typedLabel->raise();
    // After a wrong key the next expected character shows red for a moment, a sign
    // that also works with the sound off.
    m_missFlash = makeLabel("MissFlash", m_guideFont);
    m_missFlash->setAttribute(Qt::WA_TranslucentBackground);
    setTextColour(m_missFlash, QColor(255, 0, 0));
    m_missFlash->raise();
    m_missFlashTimer = new QTimer(this);
    m_missFlashTimer->setSingleShot(true);
    m_missFlashTimer->setInterval(kMissFlashMs);
    connect(m_missFlashTimer, &QTimer::timeout, m_missFlash, &QWidget::hide);

    if (clock) {
        m_clock = std::move(clock);
    } else {
        auto monotonic = std::make_shared<QElapsedTimer>();
        monotonic->start();
        m_clock = [monotonic] { return monotonic->elapsed(); };
    }
    // The underlines of the misses are drawn on a clear layer over the guide's line;
    // it repaints while a mark is fading.
    m_missMarkLayer = new QWidget(this);
    m_missMarkLayer->setObjectName(QStringLiteral("MissMarks"));
    m_missMarkLayer->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_missMarkLayer->setAttribute(Qt::WA_TranslucentBackground);
    m_missMarkLayer->setGeometry(m_guideLabel->geometry());
    m_missMarkLayer->installEventFilter(this);
    m_missMarkLayer->hide();
    m_missMarkTimer = new QTimer(this);
    m_missMarkTimer->setInterval(40);
    connect(m_missMarkTimer, &QTimer::timeout, this, [this] {
        if (missMarks(m_clock()).isEmpty()) {
            m_misses.clear();
            m_missMarkTimer->stop();
            m_missMarkLayer->hide();
        }
        m_missMarkLayer->update();
    });
}

QLabel *GuideWidget::makeLabel(const char *name, const QFont &font)
{
    auto *label = new QLabel(this);
    label->setObjectName(QLatin1String(name));
    label->setFont(font);
    label->hide();
    return label;
}

void GuideWidget::showCall(const QString &text)
{
    m_sentenceLabel->setText(text);
    m_sentenceLabel->show();
}

void GuideWidget::showGuideLines()
{
    m_guideLabel->show();
    m_typedLabel->clear();
    m_typedLabel->show();
    if (m_kanaLine)
        m_kanaLine->show();
}

void GuideWidget::showSentence(const QString &sentence, const QString &guide, const QString &typed)
{
    // The sentence check shows the same sentence again every tick; the marks belong to
    // the sentence they were made in.
    if (sentence != m_shownSentence) {
        m_shownSentence = sentence;
        m_misses.clear();
        m_missMarkLayer->hide();
    }
    m_sentenceLabel->setFont(TextFit::fittingFont(m_sentenceFont, sentence, m_sentenceLabel->width()));
    m_sentenceLabel->setText(sentence);
    showTyped(guide, typed);
}

void GuideWidget::showTyped(const QString &guide, const QString &typed)
{
    // The guide and the typed text must share one font so that they line up; the
    // guide is the longer of the two. Most keys leave the guide as it is, and then the
    // font fitted to it stands.
    if (guide != m_fittedGuide) {
        m_fittedGuide = guide;
        const QFont font = TextFit::fittingFont(m_guideFont, m_fittedGuide, m_guideLabel->width());
        m_guideLabel->setFont(font);
        m_typedLabel->setFont(font);
        m_guideLabel->setText(m_fittedGuide);
    }
    m_typedLabel->setText(typed);
    showReading(guide, typed);
}

void GuideWidget::showReading(const QString &guide, const QString &typed)
{
    if (!m_kanaLine)
        return;
    // The guide is read into kana when it changes; a key that only types on counts the
    // units it completed. A respelling mostly leaves the reading as it was, and its font.
    if (m_reading.read(guide, m_shownSentence) && m_reading.reading() != m_kanaLine->reading())
        m_kanaLine->setFont(TextFit::fittingFont(m_kanaFont, m_reading.reading(), m_kanaLine->width()));
    m_kanaLine->showReading(m_reading.reading(), m_reading.typedLength(typed.size()));
}

void GuideWidget::flashNext(const QString &guide, const QString &typed)
{
    if (typed.size() >= guide.size())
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
    markMiss(int(typed.size()));
}

void GuideWidget::hideMissFlash()
{
    m_missFlash->hide();
    m_misses.clear();
    m_missMarkTimer->stop();
    m_missMarkLayer->hide();
}

void GuideWidget::markMiss(int index)
{
    const qint64 now = m_clock();
    const auto same = std::find_if(m_misses.begin(), m_misses.end(), [index](const MissAt &m) { return m.index == index; });
    if (same != m_misses.end())
        same->atMs = now;
    else
        m_misses.append({index, now});
    m_missMarkLayer->show();
    m_missMarkLayer->raise();
    m_missMarkLayer->update();
    if (!m_missMarkTimer->isActive())
        m_missMarkTimer->start();
}

QList<GuideWidget::MissMark> GuideWidget::missMarks(qint64 nowMs) const
{
    QList<MissMark> marks;
    for (const MissAt &miss : m_misses) {
        const qint64 age = nowMs - miss.atMs;
        if (age >= 0 && age < kMissMarkMs)
            marks.append({miss.index, 1.0 - double(age) / kMissMarkMs});
    }
    std::sort(marks.begin(), marks.end(), [](const MissMark &a, const MissMark &b) { return a.index < b.index; });
    return marks;
}

bool GuideWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_missMarkLayer && event->type() == QEvent::Paint) {
        paintMissMarks(m_missMarkLayer);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void GuideWidget::paintMissMarks(QWidget *target)
{
    const QList<MissMark> marks = missMarks(m_clock());
    if (marks.isEmpty())
        return;
    const QFontMetrics metrics(m_guideLabel->font());
    // The label centres its line vertically; the underline sits just under the baseline.
    const int baseline = (target->height() - metrics.height()) / 2 + metrics.ascent();
    const int thickness = std::max(2, metrics.height() / 12);
    QPainter painter(target);
    for (const MissMark &mark : marks) {
        if (mark.index >= m_fittedGuide.size())
            continue;
        const int left = metrics.horizontalAdvance(m_fittedGuide.left(mark.index));
        const int width = std::max(metrics.horizontalAdvance(m_fittedGuide.at(mark.index)), thickness * 2);
        QColor colour(255, 0, 0);
        colour.setAlphaF(float(mark.strength));
        painter.fillRect(left, baseline + 2, width, thickness, colour);
    }
}
