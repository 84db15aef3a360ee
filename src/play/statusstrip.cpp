/*
 * Lays out a row of labels and a per-mille progress bar and fills them from a CourseRun::Progress.
 * showProgress writes the clock and the two speeds and then hands on to showCounts, which writes
 * misses, sentence numbers and the bar, so a caller can refresh either the whole strip or only the
 * parts a key changes. Every write compares first, so an unchanged figure causes no relabel or
 * repaint.
 */
#include "statusstrip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

#include <cmath>

namespace {

void setIfChanged(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

// One decimal, halves away from zero.
QString oneDecimal(double value)
{
    return QString::number(std::round(value * 10.0) / 10.0, 'f', 1);
}

// "1:05.3": minutes, seconds and tenths.
QString clockText(qint64 ms)
{
    // Works in whole tenths and drops the rest: 65 399 ms is 653 tenths, giving 1 minute, 65 % 60
    // = 5 seconds padded to "05" and 3 tenths, so "1:05.3".
    const qint64 tenths = ms / 100;
    return QStringLiteral("%1:%2.%3")
        .arg(tenths / 600)
        .arg(tenths / 10 % 60, 2, 10, QLatin1Char('0'))
        .arg(tenths % 10);
}

} // namespace

StatusStrip::StatusStrip(QWidget *screen)
    : QWidget(screen)
{
    setObjectName(QStringLiteral("StatusStrip"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 2);
    layout->setSpacing(12);
    m_elapsed = makeLabel("ElapsedLabel");
    m_recentSpeed = makeLabel("RecentSpeedLabel");
    m_recentSpeed->setToolTip(QStringLiteral("直近10秒の打鍵数（1秒あたり）"));
    m_courseSpeed = makeLabel("CourseSpeedLabel");
    m_courseSpeed->setToolTip(QStringLiteral("開始からの打鍵数（1秒あたり）"));
    m_misses = makeLabel("MissLabel");
    m_sentence = makeLabel("SentenceLabel");
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar"));
    // The bar counts in thousandths, matching Progress::progressPerMille.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(10);
    for (QLabel *label : {m_elapsed, m_recentSpeed, m_courseSpeed, m_misses, m_sentence})
        layout->addWidget(label);
    layout->addWidget(m_progress, 1);
    // A default-made Progress fills every label at once, so none is empty before the first update.
    showProgress({});
}

QLabel *StatusStrip::makeLabel(const char *name)
{
    auto *label = new QLabel(this);
    label->setObjectName(QLatin1String(name));
    return label;
}

void StatusStrip::showProgress(const CourseRun::Progress &progress)
{
    setIfChanged(m_elapsed, clockText(progress.elapsedMs));
    setIfChanged(m_recentSpeed, QStringLiteral("直近 %1 打/秒").arg(oneDecimal(progress.recentKeysPerSecond)));
    setIfChanged(m_courseSpeed, QStringLiteral("平均 %1 打/秒").arg(oneDecimal(progress.courseKeysPerSecond)));
    showCounts(progress);
}

void StatusStrip::showCounts(const CourseRun::Progress &progress)
{
    setIfChanged(m_misses, QStringLiteral("ミス %1").arg(progress.misses));
    // Before the first sentence there is no number yet, nor a count before the file is read.
    const auto number = [](int n) { return n > 0 ? QString::number(n) : QStringLiteral("-"); };
    setIfChanged(m_sentence, number(progress.sentence) + QStringLiteral(" / ") + number(progress.sentences));
    if (m_progress->value() != progress.progressPerMille)
        m_progress->setValue(progress.progressPerMille);
}
