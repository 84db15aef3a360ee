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
// A sentence or guide on two lines takes room from the margins around its line.
constexpr int kWrappedSentenceTop = 30;
constexpr int kWrappedSentenceHeight = 675;
constexpr int kWrappedGuideTop = 705;
constexpr int kWrappedGuideHeight = 780;
// The kana line, when it is on, fills the band it adds under the sentence's two lines;
// the guide's places, one line or two, move down by the band.
constexpr int kKanaLineTop = kWrappedSentenceTop + kWrappedSentenceHeight;
// The widget covers every place its lines can take.
constexpr int kAreaTop = kWrappedSentenceTop;
constexpr int kAreaBottom = kWrappedGuideTop + kWrappedGuideHeight;

constexpr double kSentencePoints = 15.75;
constexpr double kGuidePoints = 18;
constexpr double kKanaPoints = 12;
constexpr double kGhostHintPoints = 9;
// The ghost's hint stands in the margin under the guide's line.
constexpr int kGhostHintTop = kGuideTop + kLineHeight + 15;
constexpr int kGhostHintHeight = 255;

QColor ghostColour()
{
    return QColor(0, 150, 110);
}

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

// A line's place at scale 1, in the widget's own pixels.
QRect designRect(int top, int height, const QWidget *widget)
{
    return Twips::rect(kLeft, top, kWidth, height, widget).translated(-Twips::rect(kLeft, kAreaTop, 0, 0, widget).topLeft());
}

} // namespace

GuideWidget::GuideWidget(QWidget *screen, Clock clock, bool kanaLine)
    : QWidget(screen)
    , m_sentenceFont(gothic(kSentencePoints))
    , m_guideFont(gothic(kGuidePoints))
    , m_kanaFont(gothic(kKanaPoints))
    , m_band(kanaLine ? kKanaBandTwips : 0)
{
    setObjectName(QStringLiteral("Guide"));
    const QRect area = Twips::rect(kLeft, kAreaTop, kWidth, kAreaBottom + m_band - kAreaTop, screen);
    m_designSize = area.size();
    setGeometry(area);

    m_sentenceLabel = makeLabel("Label1", m_sentenceFont);
    if (kanaLine) {
        m_kanaLine = new KanaLine(this);
        m_kanaLine->setFont(m_kanaFont);
        m_kanaLine->hide();
    }
    m_guideLabel = makeLabel("Label2", m_guideFont);
    // The typed text lies over the guide in blue: the typed part of the guide shows
    // blue, the rest keeps the ordinary colour.
    m_typedLabel = makeLabel("Label4", m_guideFont);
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

    // The ghost's mark and hint are made after the guide's labels and put under them:
    // the guide's characters are always drawn over the ghost.
    m_ghostLayer = new QWidget(this);
    m_ghostLayer->setObjectName(QStringLiteral("GhostMarker"));
    m_ghostLayer->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_ghostLayer->setAttribute(Qt::WA_TranslucentBackground);
    m_ghostLayer->installEventFilter(this);
    m_ghostLayer->hide();
    m_ghostLayer->stackUnder(m_guideLabel);
    m_ghostHint = makeLabel("GhostHint", gothic(kGhostHintPoints));
    m_ghostHint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextColour(m_ghostHint, ghostColour());
    m_ghostHint->stackUnder(m_guideLabel);

    m_sentenceLabel->setGeometry(designRect(kSentenceTop, kLineHeight, this));
    if (m_kanaLine)
        m_kanaLine->setGeometry(designRect(kKanaLineTop, kKanaBandTwips, this));
    for (QWidget *overGuide : {static_cast<QWidget *>(m_guideLabel), static_cast<QWidget *>(m_typedLabel), m_missMarkLayer})
        overGuide->setGeometry(designRect(kGuideTop + m_band, kLineHeight, this));
    placeGhost();
}

QRect GuideWidget::scaled(const QRect &designRect) const
{
    return QRect(qRound(designRect.x() * m_scale), qRound(designRect.y() * m_scale), qRound(designRect.width() * m_scale),
                 qRound(designRect.height() * m_scale));
}

void GuideWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const double scale = double(width()) / m_designSize.width();
    if (qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    m_sentenceFont.setPointSizeF(kSentencePoints * m_scale);
    m_guideFont.setPointSizeF(kGuidePoints * m_scale);
    m_kanaFont.setPointSizeF(kKanaPoints * m_scale);
    // Everything is fitted again at the new size; a flash in the old place would be off.
    m_missFlash->hide();
    fitSentence();
    m_fittedGuide.clear();
    fitGuide();
    m_typedLabel->setText(guideLines(m_typed));
    if (m_kanaLine)
        fitKanaLine();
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
        fitSentence();
    }
    showTyped(guide, typed);
}

void GuideWidget::fitSentence()
{
    const QRect line = scaled(designRect(kSentenceTop, kLineHeight, this));
    const QRect twoLines = scaled(designRect(kWrappedSentenceTop, kWrappedSentenceHeight, this));
    const TextFit::Lines fitted = TextFit::fitInLines(m_sentenceFont, m_shownSentence, line.width(), twoLines.height(),
                                                      kSmallestOneLinePoints * m_scale);
    m_sentenceLabel->setFont(fitted.font);
    if (fitted.secondLineAt == 0) {
        m_sentenceLabel->setGeometry(line);
        m_sentenceLabel->setText(m_shownSentence);
        return;
    }
    m_sentenceLabel->setGeometry(twoLines);
    m_sentenceLabel->setText(m_shownSentence.left(fitted.secondLineAt).trimmed() + QLatin1Char('\n')
                             + m_shownSentence.mid(fitted.secondLineAt).trimmed());
}

void GuideWidget::fitGuide()
{
    const QRect line = scaled(designRect(kGuideTop + m_band, kLineHeight, this));
    const QRect twoLines = scaled(designRect(kWrappedGuideTop + m_band, kWrappedGuideHeight, this));
    const TextFit::Lines fitted = TextFit::fitInLines(m_guideFont, m_fittedGuide, line.width(), twoLines.height(),
                                                      kSmallestOneLinePoints * m_scale);
    m_guideBreak = fitted.secondLineAt;
    // On two lines the guide and the typed text both start at the top, so that a typed
    // text still on its first line stands over the guide's first line.
    const Qt::Alignment alignment = Qt::AlignLeft | (m_guideBreak == 0 ? Qt::AlignVCenter : Qt::AlignTop);
    for (QLabel *label : {m_guideLabel, m_typedLabel}) {
        label->setFont(fitted.font);
        label->setAlignment(alignment);
        label->setGeometry(m_guideBreak == 0 ? line : twoLines);
    }
    m_missMarkLayer->setGeometry(m_guideLabel->geometry());
    m_guideLabel->setText(guideLines(m_fittedGuide));
    placeGhost();
}

QString GuideWidget::guideLines(const QString &text) const
{
    if (m_guideBreak == 0 || text.size() <= m_guideBreak)
        return text;
    return text.left(m_guideBreak) + QLatin1Char('\n') + text.mid(m_guideBreak);
}

void GuideWidget::showTyped(const QString &guide, const QString &typed)
{
    // The guide and the typed text must share one font so that they line up; the
    // guide is the longer of the two. Most keys leave the guide as it is, and then the
    // font fitted to it stands.
    if (guide != m_fittedGuide) {
        m_fittedGuide = guide;
        fitGuide();
    }
    m_typed = typed;
    m_typedLabel->setText(guideLines(typed));
    showReading(guide, typed);
}

void GuideWidget::showReading(const QString &guide, const QString &typed)
{
    if (!m_kanaLine)
        return;
    // The guide is read into kana when it changes; a key that only types on counts the
    // units it completed. A respelling mostly leaves the reading as it was, and its font.
    if (m_reading.read(guide, m_shownSentence) && m_reading.reading() != m_kanaLine->reading())
        fitKanaLine();
    m_kanaLine->showReading(m_reading.reading(), m_reading.typedLength(typed.size()));
}

void GuideWidget::fitKanaLine()
{
    m_kanaLine->setGeometry(scaled(designRect(kKanaLineTop, kKanaBandTwips, this)));
    m_kanaLine->setFont(m_kanaFont);
}

// Where the guide's character at index stands in the guide's label.
QRect GuideWidget::guideCharacter(int index, const QFontMetrics &metrics) const
{
    const bool second = m_guideBreak != 0 && index >= m_guideBreak;
    const qsizetype lineStart = second ? m_guideBreak : 0;
    const int left = metrics.horizontalAdvance(m_fittedGuide.mid(lineStart, index - lineStart));
    const int width = metrics.horizontalAdvance(m_fittedGuide.mid(index, 1));
    const int top = m_guideBreak == 0 ? (m_guideLabel->height() - metrics.height()) / 2
                                      : (second ? metrics.lineSpacing() : 0);
    return QRect(left, top, width, metrics.height());
}

void GuideWidget::flashNext(const QString &guide, const QString &typed)
{
    if (typed.size() >= guide.size())
        return;
    const QFont font = m_guideLabel->font();
    const QFontMetrics metrics(font);
    const QRect character = guideCharacter(int(typed.size()), metrics);
    m_missFlash->setFont(font);
    m_missFlash->setText(guide.mid(typed.size(), 1));
    m_missFlash->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_missFlash->setGeometry(QRect(m_guideLabel->pos() + character.topLeft(), QSize(character.width() + 2, character.height())));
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

void GuideWidget::showGhost(const GhostMark &mark)
{
    if (mark == m_ghostMark)
        return;
    const bool hintChanged = mark.hint() != m_ghostMark.hint();
    m_ghostMark = mark;
    m_ghostLayer->setVisible(mark.kind == GhostMark::Kind::Here);
    if (mark.kind == GhostMark::Kind::Here)
        m_ghostLayer->update();
    if (hintChanged)
        m_ghostHint->setText(mark.hint());
    m_ghostHint->setVisible(!m_ghostHint->text().isEmpty());
}

void GuideWidget::placeGhost()
{
    // The mark's layer covers the guide's line and the room under its characters.
    const QFontMetrics metrics(m_guideLabel->font());
    m_ghostLayer->setGeometry(m_guideLabel->geometry().adjusted(0, 0, 0, metrics.height() / 3));
    QFont hintFont = m_ghostHint->font();
    hintFont.setPointSizeF(kGhostHintPoints * m_scale);
    m_ghostHint->setFont(hintFont);
    m_ghostHint->setGeometry(scaled(designRect(kGhostHintTop + m_band, kGhostHintHeight, this)));
    m_ghostHint->stackUnder(m_guideLabel);
    m_ghostLayer->stackUnder(m_guideLabel);
}

QRect GuideWidget::ghostMarkRect() const
{
    if (m_ghostMark.kind != GhostMark::Kind::Here || !m_ghostLayer->isVisible())
        return {};
    const QFontMetrics metrics(m_guideLabel->font());
    const QRect character = guideCharacter(m_ghostMark.column, metrics);
    // A thin bar under the character, below the descenders, and a small tip pointing up
    // at it from under the bar.
    const int thickness = std::max(2, metrics.height() / 14);
    const int width = std::max(character.width(), thickness * 3);
    const int top = character.top() + metrics.ascent() + metrics.descent() + 1;
    return QRect(character.left(), top, width, thickness * 3).translated(m_ghostLayer->pos());
}

void GuideWidget::paintGhost(QWidget *target)
{
    const QRect mark = ghostMarkRect().translated(-target->pos());
    if (mark.isEmpty())
        return;
    QPainter painter(target);
    painter.setRenderHint(QPainter::Antialiasing);
    const int thickness = mark.height() / 3;
    QColor colour = ghostColour();
    colour.setAlpha(200);
    painter.fillRect(QRect(mark.left(), mark.top(), mark.width(), thickness), colour);
    const double middle = mark.left() + mark.width() / 2.0;
    const QPointF tip[] = {{middle, double(mark.top() + thickness)},
                           {middle - thickness * 1.5, double(mark.bottom() + 1)},
                           {middle + thickness * 1.5, double(mark.bottom() + 1)}};
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(tip, 3);
}

bool GuideWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ghostLayer && event->type() == QEvent::Paint) {
        paintGhost(m_ghostLayer);
        return true;
    }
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
    const int thickness = std::max(2, metrics.height() / 12);
    QPainter painter(target);
    for (const MissMark &mark : marks) {
        if (mark.index >= m_fittedGuide.size())
            continue;
        // The underline sits just under the character's baseline.
        const QRect character = guideCharacter(mark.index, metrics);
        QColor colour(255, 0, 0);
        colour.setAlphaF(float(mark.strength));
        painter.fillRect(character.left(), character.top() + metrics.ascent() + 2,
                         std::max(character.width(), thickness * 2), thickness, colour);
    }
}
