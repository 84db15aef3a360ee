#include "guidewidget.h"

#include "platform/fonts.h"
#include "platform/textfit.h"
#include "platform/twips.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTimer>

namespace {

// Places on the play screen, in twips.
constexpr int kLeft = 120;
constexpr int kWidth = 8175;
constexpr int kLineHeight = 495;
constexpr int kSentenceTop = 120;
constexpr int kGuideTop = 720;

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

GuideWidget::GuideWidget(QWidget *screen)
    : QWidget(screen)
    , m_sentenceFont(gothic(15.75))
    , m_guideFont(gothic(18))
{
    setObjectName(QStringLiteral("Guide"));
    const QRect area = Twips::rect(kLeft, kSentenceTop, kWidth, kGuideTop + kLineHeight - kSentenceTop, screen);
    setGeometry(area);
    const auto line = [screen, area](int top) {
        return Twips::rect(kLeft, top, kWidth, kLineHeight, screen).translated(-area.topLeft());
    };

    m_sentenceLabel = makeLabel("Label1", m_sentenceFont);
    m_sentenceLabel->setGeometry(line(kSentenceTop));
    m_guideLabel = makeLabel("Label2", m_guideFont);
    m_guideLabel->setGeometry(line(kGuideTop));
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
}

void GuideWidget::showSentence(const QString &sentence, const QString &guide, const QString &typed)
{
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
}

void GuideWidget::hideMissFlash()
{
    m_missFlash->hide();
}
