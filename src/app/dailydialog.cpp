/*
 * Shows the daily-play dialog, with today's challenge above random order, and records which start
 * button was pressed. Each start button stores its Choice and accepts the dialog. Close rejects it
 * and leaves Choice::None. After exec, the caller reads choice(), and for random order it reads
 * source() and count(), which come straight from the combo box and the spin box. The combo box
 * keeps each source's id as item data, so source() returns the id, not the title. The daily part
 * depends only on whether any source is not built in and on the done days passed in.
 */
#include "dailydialog.h"

#include "history/dailyplay.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

const QString DailyDialog::kTitle = QStringLiteral("毎日の練習");
const QString DailyDialog::kButtonText = QStringLiteral("毎日の練習");
const QString DailyDialog::kDescription = QStringLiteral("ランダム出題と、毎日変わる今日の課題");

namespace {

// The most sentences a question file holds besides its end marker.
constexpr int kMostSentences = 512;

} // namespace

DailyDialog::DailyDialog(const QList<History::DailyCourses::Source> &sources, const QString &chosenSource,
                         int count, QDate today, const std::optional<std::vector<QDate>> &doneDays,
                         QWidget *parent)
    : QDialog(parent)
    , m_sources(sources)
{
    setObjectName(QStringLiteral("DailyFrm"));
    setWindowTitle(kTitle);

    auto *random = new QGroupBox(QStringLiteral("ランダム出題"), this);
    m_sourceBox = new QComboBox(random);
    m_sourceBox->setObjectName(QStringLiteral("RandomSourceBox"));
    // The title is shown, and the id is stored as item data for findData and source().
    for (const History::DailyCourses::Source &source : m_sources)
        m_sourceBox->addItem(source.title, source.id);
    // findData gives -1 for an unknown or empty id, and std::max turns that into 0, the first
    // source.
    m_sourceBox->setCurrentIndex(std::max(0, m_sourceBox->findData(chosenSource)));
    m_countBox = new QSpinBox(random);
    m_countBox->setObjectName(QStringLiteral("RandomCountBox"));
    m_countBox->setRange(1, kMostSentences);
    // A count outside 1..512 is replaced by the default, not clamped: 0 or 600 both become
    // kDefaultRandomCount.
    m_countBox->setValue(count >= 1 && count <= kMostSentences ? count : History::kDefaultRandomCount);
    m_countBox->setSuffix(QStringLiteral(" 文"));
    auto *randomStart = new QPushButton(QStringLiteral("ランダム出題で始める"), random);
    randomStart->setObjectName(QStringLiteral("RandomStartBtn"));
    // With no sources there is nothing to draw from, so random order cannot start.
    randomStart->setEnabled(!m_sources.isEmpty());
    connect(randomStart, &QPushButton::clicked, this, [this] { choose(Choice::Random); });
    auto *randomNote = new QLabel(QStringLiteral("選んだ問題から重ならないように出題します。\n"
                                                 "問題が足りないときは、あるだけ出題します。"),
                                  random);
    auto *randomForm = new QFormLayout;
    randomForm->addRow(QStringLiteral("出題元"), m_sourceBox);
    randomForm->addRow(QStringLiteral("問題数"), m_countBox);
    auto *randomLayout = new QVBoxLayout(random);
    randomLayout->addLayout(randomForm);
    randomLayout->addWidget(randomNote);
    randomLayout->addWidget(randomStart, 0, Qt::AlignRight);

    auto *daily = new QGroupBox(QStringLiteral("今日の課題"), this);
    // The challenge draws only from library files, meaning sources that are not built in. Without
    // one, its button is disabled and the note says the library is empty.
    const bool hasLibrary = std::any_of(m_sources.begin(), m_sources.end(),
                                        [](const History::DailyCourses::Source &s) { return !s.builtIn; });
    auto *dateLabel = new QLabel(dateText(today), daily);
    dateLabel->setObjectName(QStringLiteral("DailyDateLbl"));
    QString streak;
    bool doneToday = false;
    // nullopt means the history could not be read. The streak is then replaced by a notice, and
    // doneToday stays false.
    if (doneDays) {
        streak = streakText(History::dailyStreak(*doneDays, today));
        // Today counts as done only if the exact date is in the list.
        doneToday = std::find(doneDays->begin(), doneDays->end(), today) != doneDays->end();
    } else {
        streak = QStringLiteral("連続日数は記録を読めないため表示できません");
    }
    auto *streakLabel = new QLabel(doneToday ? streak + QStringLiteral("（今日はクリア済み）") : streak, daily);
    streakLabel->setObjectName(QStringLiteral("StreakLbl"));
    QFont large = streakLabel->font();
    // The streak is shown larger and bold: a 9-point font becomes 12.6 points.
    large.setPointSizeF(large.pointSizeF() * 1.4);
    large.setBold(true);
    streakLabel->setFont(large);
    auto *dailyNote = new QLabel(
        hasLibrary ? QStringLiteral("練習ライブラリから日付で選んだ %1 文。その日はだれでも同じ問題です。\n"
                                    "最後まで打つと、その日をクリアしたことになります。")
                         .arg(History::kDailyRecords)
                   : QStringLiteral("練習ライブラリ（data/practice）に問題ファイルがありません。"),
        daily);
    auto *dailyStart = new QPushButton(QStringLiteral("今日の課題を始める"), daily);
    dailyStart->setObjectName(QStringLiteral("DailyStartBtn"));
    dailyStart->setEnabled(hasLibrary);
    connect(dailyStart, &QPushButton::clicked, this, [this] { choose(Choice::Daily); });
    auto *dailyLayout = new QVBoxLayout(daily);
    dailyLayout->addWidget(dateLabel);
    dailyLayout->addWidget(streakLabel);
    dailyLayout->addWidget(dailyNote);
    dailyLayout->addWidget(dailyStart, 0, Qt::AlignRight);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("閉じる"));
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("CloseBtn"));
    // Close and Escape both reject the dialog, so choice() stays None.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The daily group is added first, so it stands above random order even though it was built
    // second.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(daily);
    layout->addWidget(random);
    layout->addWidget(buttons);

    // Tab runs as the parts stand, from top to bottom.
    setTabOrder(dailyStart, m_sourceBox);
    setTabOrder(m_sourceBox, m_countBox);
    setTabOrder(m_countBox, randomStart);
    setTabOrder(randomStart, buttons->button(QDialogButtonBox::Close));

    // The daily challenge is what a daily player comes for: its button has the focus.
    (hasLibrary ? dailyStart : randomStart)->setDefault(true);
    (hasLibrary ? static_cast<QWidget *>(dailyStart) : m_sourceBox)->setFocus(Qt::OtherFocusReason);
}

// With no sources the combo box has no current item, and the empty QVariant converts to an empty
// text.
QString DailyDialog::source() const
{
    return m_sourceBox->currentData().toString();
}

int DailyDialog::count() const
{
    return m_countBox->value();
}

QString DailyDialog::streakText(int days)
{
    return QStringLiteral("連続 %1 日").arg(days);
}

QString DailyDialog::dateText(QDate day)
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, hence the -1. A Sunday gives 7, which is
    // index 6, 日.
    static const char16_t *const kWeekdays[] = {u"月", u"火", u"水", u"木", u"金", u"土", u"日"};
    return QStringLiteral("%1年%2月%3日（%4）")
        .arg(day.year())
        .arg(day.month())
        .arg(day.day())
        .arg(QString::fromUtf16(kWeekdays[day.dayOfWeek() - 1]));
}

// The choice is stored before accept, so it is already set when exec returns to the caller.
void DailyDialog::choose(Choice choice)
{
    m_choice = choice;
    accept();
}
