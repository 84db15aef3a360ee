/*
 * A dialog that shows the analysed history. The constructor calls the load source once. Without
 * runs it shows a single message page, either empty history or the load error. With runs it builds
 * four tabs: weakest units and confusions, progress per course, the kana table and the keyboard.
 * The practice and ghost buttons ask their sources for a course or a replay; on success they store
 * the result and close with accept, and on failure they write to the status label. The kana page
 * changes direction through an event filter on its scroll area's viewport, and fitSize and
 * showEvent keep the window within the screen.
 */
#include "statisticswindow.h"

#include "kanatablewidget.h"
#include "keyboardwidget.h"
#include "platform/fonts.h"
#include "platform/windowfit.h"
#include "progresschart.h"
#include "weaknessscale.h"

#include <QComboBox>
#include <QEvent>
#include <QResizeEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

const QString StatisticsWindow::kTitle = QStringLiteral("記録");
const QString StatisticsWindow::kDescription = QStringLiteral("これまでの記録と、苦手なかなやキーを見る");
const QString StatisticsWindow::kEmptyHistory =
    QStringLiteral("まだ記録がありません。\n\n"
                   "コースを遊ぶと、一打ごとの記録がここにたまっていきます。\n"
                   "何回か遊ぶと、苦手なかなやキー、成績の移り変わりが見えてきます。");
// %1 takes the error text handed back by the load source.
const QString StatisticsWindow::kUnreadableHistory =
    QStringLiteral("記録を読めなかったため、ここには何も表示できません。\n\n%1\n\n"
                   "ゲームはこのまま遊べますが、このままでは記録が残りません。");
const QString StatisticsWindow::kPracticeCaption = QStringLiteral("苦手克服コース");
const QString StatisticsWindow::kGhostRaceCaption = QStringLiteral("ゴーストと対戦");
const QString StatisticsWindow::kNoWeakKana =
    QStringLiteral("苦手なかなを見分けるには、まだ記録が足りません。もう少し遊んでみてください。");

namespace {

// A file course is named by its question file's name alone, or FILE when no path was kept; a
// built-in course shows its key in capitals, so normal becomes NORMAL.
QString courseName(const History::CourseProgress &progress)
{
    if (progress.course == QLatin1String("file"))
        return progress.filePath.isEmpty() ? QStringLiteral("FILE")
                                           : QStringLiteral("FILE：%1").arg(QFileInfo(progress.filePath).fileName());
    return progress.course.toUpper();
}

// Rounded to whole milliseconds: 123.6 gives 124 ミリ秒.
QString milliseconds(double ms)
{
    return QStringLiteral("%1 ミリ秒").arg(QString::number(ms, 'f', 0));
}

// One decimal place: 1.46 gives 1.5 倍.
QString times(double factor)
{
    return QStringLiteral("%1 倍").arg(QString::number(factor, 'f', 1));
}

// Figures labels wrap, sit at the top left, and their text can be selected with the mouse.
QLabel *makeTextLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A page of fixed-size pictures scrolls when the window is smaller than it.
QScrollArea *scrolling(QWidget *page)
{
    auto *area = new QScrollArea;
    area->setWidget(page);
    // The page follows the viewport's size but never shrinks below its own minimum; past that
    // point scroll bars appear.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // Tab goes to the page's own controls; the focus there brings them into sight.
    area->setFocusPolicy(Qt::NoFocus);
    return area;
}

} // namespace

StatisticsWindow::StatisticsWindow(Sources sources, QWidget *parent)
    : QDialog(parent)
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("StatisticsWindow"));
    setWindowTitle(kTitle);
    QFont font(Fonts::kProportionalGothic);
    font.setPointSizeF(10);
    setFont(font);

    // A missing load source counts as an empty history: a default Loaded has no analysis and an
    // empty error, which selects kEmptyHistory.
    Loaded loaded = m_sources.load ? m_sources.load() : Loaded{};
    // An analysis with zero runs is treated like none. The load error is shown only when no usable
    // analysis came back and the error text is not empty.
    if (loaded.analysis && loaded.analysis->runs > 0)
        m_analysis = std::move(loaded.analysis);
    else if (!loaded.error.isEmpty())
        m_message = kUnreadableHistory.arg(loaded.error);
    else
        m_message = kEmptyHistory;

    auto *layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages, 1);

    m_messageLabel = new QLabel(m_message, this);
    m_messageLabel->setObjectName(QStringLiteral("MessageLbl"));
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setAlignment(Qt::AlignCenter);
    QFont messageFont = font;
    messageFont.setPointSizeF(12);
    m_messageLabel->setFont(messageFont);
    // The message label is the stack's first page, so it is what shows unless the tabs are added
    // and made current below.
    m_pages->addWidget(m_messageLabel);

    auto *buttons = new QHBoxLayout;
    m_practiceStatus = makeTextLabel(this);
    m_practiceStatus->setObjectName(QStringLiteral("PracticeLbl"));
    buttons->addWidget(m_practiceStatus, 1);
    m_practiceButton = new QPushButton(kPracticeCaption, this);
    m_practiceButton->setObjectName(QStringLiteral("PracticeBtn"));
    m_practiceButton->setAutoDefault(false);
    m_practiceButton->setToolTip(QStringLiteral("苦手なかなの多いことばを集めた問題で練習します"));
    connect(m_practiceButton, &QPushButton::clicked, this, &StatisticsWindow::composePractice);
    buttons->addWidget(m_practiceButton);
    // A ranking entry's run, fetched from the ranking server, raced on its course.
    m_ghostRaceButton = new QPushButton(kGhostRaceCaption, this);
    m_ghostRaceButton->setObjectName(QStringLiteral("GhostRaceBtn"));
    m_ghostRaceButton->setAutoDefault(false);
    m_ghostRaceButton->setToolTip(QStringLiteral("ランキングの記録をゴーストにして、そのコースで競います"));
    // The ghost button is shown only when a replay fetcher was given.
    m_ghostRaceButton->setVisible(bool(m_sources.fetchReplay));
    connect(m_ghostRaceButton, &QPushButton::clicked, this, &StatisticsWindow::chooseGhostRace);
    buttons->addWidget(m_ghostRaceButton);
    m_closeButton = new QPushButton(QStringLiteral("閉じる"), this);
    m_closeButton->setObjectName(QStringLiteral("CloseBtn"));
    m_closeButton->setAutoDefault(false);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_closeButton);
    layout->addLayout(buttons);

    // Without an analysis the tab pages are never built. The practice button is disabled and the
    // focus goes to Close.
    if (!m_analysis) {
        m_practiceButton->setEnabled(false);
        m_closeButton->setFocus();
        fitSize();
        return;
    }

    m_tabs = new QTabWidget(this);
    m_tabs->addTab(makeSummary(), QStringLiteral("苦手な文字"));
    m_tabs->addTab(makeProgress(), QStringLiteral("成績の推移"));
    QScrollArea *kanaArea = scrolling(makeKana());
    m_kanaViewport = kanaArea->viewport();
    // The filter sees the viewport's resizes, so that arrangeKana can set the kana page's
    // direction to suit the width.
    m_kanaViewport->installEventFilter(this);
    m_tabs->addTab(kanaArea, QStringLiteral("かなの表"));
    m_tabs->addTab(scrolling(makeKeyboard()), QStringLiteral("キーボード"));
    m_pages->addWidget(m_tabs);
    m_pages->setCurrentWidget(m_tabs);

    // At least one unit must rank as weak, and a compose source must exist, before a practice
    // course is offered.
    const bool anyWeak = !m_analysis->weakest(1).empty();
    m_practiceButton->setEnabled(anyWeak && bool(m_sources.compose));
    if (!anyWeak)
        m_practiceStatus->setText(kNoWeakKana);
    m_tabs->setFocus();
    fitSize();
}

StatisticsWindow::~StatisticsWindow() = default;

QString StatisticsWindow::message() const
{
    return m_message;
}

QStringList StatisticsWindow::weakestLines() const
{
    return m_weakestLines;
}

QStringList StatisticsWindow::confusionLines() const
{
    return m_confusionLines;
}

QWidget *StatisticsWindow::makeSummary()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);

    int place = 0;
    // Each line numbers a unit from 1 in ranking order and gives its smoothed miss rate, its
    // slowness and how often it was typed. For example, a third unit し at slowness 1.46, typed 12
    // times, ends in ふだんの 1.5 倍（12 回）.
    for (const History::UnitFigures *unit : m_analysis->weakest(kWeakestShown)) {
        ++place;
        m_weakestLines.append(QStringLiteral("%1. 「%2」　最近のミス率 %3・時間はふだんの %4（%5 回）")
                                  .arg(place)
                                  .arg(unit->unit, WeaknessScale::percent(unit->smoothedMissRate),
                                       times(unit->slowness))
                                  .arg(unit->typed));
    }
    // Confusions are taken in the analysis's order and cut off at kConfusionsShown.
    for (const History::Confusion &confusion : m_analysis->confusions) {
        if (m_confusionLines.size() >= kConfusionsShown)
            break;
        m_confusionLines.append(QStringLiteral("%1（%2 回）").arg(History::describe(confusion)).arg(confusion.count));
    }

    // The lists in a larger type, in frames as tall as the longer of them.
    const QFont listFont = detailsFont();
    auto *boxes = new QHBoxLayout;
    auto *weakBox = new QGroupBox(QStringLiteral("苦手な文字 ワースト%1").arg(kWeakestShown), page);
    auto *weakLayout = new QVBoxLayout(weakBox);
    m_weakestLabel = makeTextLabel(weakBox);
    m_weakestLabel->setObjectName(QStringLiteral("WeakestLbl"));
    m_weakestLabel->setFont(listFont);
    m_weakestLabel->setText(m_weakestLines.isEmpty() ? kNoWeakKana : m_weakestLines.join(QLatin1Char('\n')));
    weakLayout->addWidget(m_weakestLabel);
    boxes->addWidget(weakBox);

    auto *slipBox = new QGroupBox(QStringLiteral("よくある打ち間違い"), page);
    auto *slipLayout = new QVBoxLayout(slipBox);
    m_confusionLabel = makeTextLabel(slipBox);
    m_confusionLabel->setObjectName(QStringLiteral("ConfusionLbl"));
    m_confusionLabel->setFont(listFont);
    m_confusionLabel->setText(m_confusionLines.isEmpty() ? QStringLiteral("目立つ打ち間違いはありません。")
                                                         : m_confusionLines.join(QLatin1Char('\n')));
    slipLayout->addWidget(m_confusionLabel);
    boxes->addWidget(slipBox);
    // Each frame as wide as its longest line wants, in proportion, so that neither wraps
    // while the page has room for both.
    const QFontMetrics listMetrics(listFont);
    // The pixel width of a label's widest line. It is at least 1, so that even an empty text
    // yields a positive stretch.
    const auto widest = [&](const QLabel *label) {
        int width = 1;
        for (const QString &line : label->text().split(QLatin1Char('\n')))
            width = std::max(width, listMetrics.horizontalAdvance(line));
        return width;
    };
    // Lines of 300 and 150 pixels, for example, give the weakest list two thirds of the spare
    // width and the confusion list one third.
    boxes->setStretch(0, widest(m_weakestLabel));
    boxes->setStretch(1, widest(m_confusionLabel));
    layout->addLayout(boxes);
    layout->addStretch();
    // The whole summary page sits in a scroll area, and that area is what the constructor adds as
    // the tab.
    return scrolling(page);
}

QWidget *StatisticsWindow::makeProgress()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("コース(&C)："), page);
    m_courseChooser = new QComboBox(page);
    m_courseChooser->setObjectName(QStringLiteral("CourseCmb"));
    caption->setBuddy(m_courseChooser);
    for (const History::CourseProgress &course : m_analysis->progress)
        m_courseChooser->addItem(courseName(course), course.course);
    top->addWidget(caption);
    top->addWidget(m_courseChooser);
    m_courseSummary = new QLabel(page);
    m_courseSummary->setObjectName(QStringLiteral("CourseLbl"));
    top->addWidget(m_courseSummary, 1);
    layout->addLayout(top);
    m_chart = new ProgressChart(page);
    m_chart->setObjectName(QStringLiteral("ProgressChart"));
    layout->addWidget(m_chart, 1);
    // Connected after the items are added, so adding them emits nothing here. setCurrentIndex to 0
    // emits no change either, because the combo already holds 0; the direct showCourse call below
    // covers that case.
    connect(m_courseChooser, &QComboBox::currentIndexChanged, this, &StatisticsWindow::showCourse);
    // The course played most often first.
    int most = -1;
    std::size_t mostRuns = 0;
    for (std::size_t i = 0; i < m_analysis->progress.size(); ++i) {
        // The first course is always taken. A later course replaces it only with strictly more
        // points, so on a tie the earlier course stays.
        if (most < 0 || m_analysis->progress[i].points.size() > mostRuns) {
            most = int(i);
            mostRuns = m_analysis->progress[i].points.size();
        }
    }
    // most stays -1 only when progress is empty.
    if (most >= 0) {
        m_courseChooser->setCurrentIndex(most);
        showCourse(most);
    } else {
        m_courseSummary->setText(QStringLiteral("最後まで遊んだコースはまだありません。"));
    }
    return page;
}

void StatisticsWindow::showCourse(int index)
{
    // Rejects -1, which a combo box emits when it is emptied, and any index past the progress
    // list.
    if (index < 0 || std::size_t(index) >= m_analysis->progress.size())
        return;
    const History::CourseProgress &course = m_analysis->progress[std::size_t(index)];
    m_chart->setProgress(course);
    // The highest point of the course. max_element keeps the first of equal maxima in the list's
    // order.
    const auto best = std::max_element(course.points.cbegin(), course.points.cend(),
                                       [](const auto &a, const auto &b) { return a.point < b.point; });
    if (best == course.points.cend()) {
        m_courseSummary->setText(QStringLiteral("最後まで遊んだ回はまだありません。"));
        return;
    }
    // Shows the count of points, the best point with no decimals, and the day it started in local
    // time, as year/month/day without leading zeros.
    m_courseSummary->setText(QStringLiteral("%1 回　自己ベスト %2 点（%3）")
                                 .arg(course.points.size())
                                 .arg(QString::number(double(best->point), 'f', 0),
                                      best->startedAt.toLocalTime().toString(QStringLiteral("yyyy/M/d"))));
}

QWidget *StatisticsWindow::makeKana()
{
    // The chart takes the page's room; the chosen kana's figures stand beside it, or
    // under it when the page is too narrow for both (see arrangeKana).
    auto *page = new QWidget;
    // A QBoxLayout, not a fixed horizontal one, so that arrangeKana can turn it to top-to-bottom.
    auto *layout = new QBoxLayout(QBoxLayout::LeftToRight, page);
    m_kanaLayout = layout;
    m_kanaTable = new KanaTableWidget(page);
    m_kanaTable->setObjectName(QStringLiteral("KanaTable"));
    m_kanaTable->setUnits(m_analysis->units);
    layout->addWidget(m_kanaTable, 1);
    m_kanaDetails = makeTextLabel(page);
    m_kanaDetails->setObjectName(QStringLiteral("KanaLbl"));
    m_kanaDetails->setFont(detailsFont());
    m_kanaDetails->setText(QStringLiteral("かなをクリックするか、矢印キーで選ぶと、その記録が出ます。"));
    layout->addWidget(m_kanaDetails);
    // The details label follows whatever kana the table reports as selected, through kanaDetails.
    connect(m_kanaTable, &KanaTableWidget::kanaSelected, this,
            [this](const QString &kana) { m_kanaDetails->setText(kanaDetails(kana)); });
    return page;
}

QWidget *StatisticsWindow::makeKeyboard()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    auto *layoutCaption = new QLabel(QStringLiteral("配列(&L)："), page);
    m_layoutChooser = new QComboBox(page);
    m_layoutChooser->setObjectName(QStringLiteral("LayoutCmb"));
    // Item data holds the enum values as ints, and the handlers below convert them back, so the
    // item order need not follow the enums.
    m_layoutChooser->addItem(QStringLiteral("日本語（JIS）"), int(KeyboardWidget::Layout::Jis));
    m_layoutChooser->addItem(QStringLiteral("英語（US）"), int(KeyboardWidget::Layout::Us));
    layoutCaption->setBuddy(m_layoutChooser);
    auto *measureCaption = new QLabel(QStringLiteral("色分け(&M)："), page);
    m_measureChooser = new QComboBox(page);
    m_measureChooser->setObjectName(QStringLiteral("MeasureCmb"));
    m_measureChooser->addItem(QStringLiteral("ミス率"), int(KeyboardWidget::Measure::MissRate));
    m_measureChooser->addItem(QStringLiteral("遅さ"), int(KeyboardWidget::Measure::Slowness));
    measureCaption->setBuddy(m_measureChooser);
    top->addWidget(layoutCaption);
    top->addWidget(m_layoutChooser);
    // A gap one text line wide separates the layout chooser from the measure chooser.
    top->addSpacing(fontMetrics().height());
    top->addWidget(measureCaption);
    top->addWidget(m_measureChooser);
    top->addStretch();
    layout->addLayout(top);

    m_keyboard = new KeyboardWidget(page);
    m_keyboard->setObjectName(QStringLiteral("Keyboard"));
    m_keyboard->setKeys(m_analysis->keyFigures);
    layout->addWidget(m_keyboard);
    m_keyDetails = makeTextLabel(page);
    m_keyDetails->setObjectName(QStringLiteral("KeyLbl"));
    m_keyDetails->setFont(detailsFont());
    m_keyDetails->setText(QStringLiteral("キーにマウスを重ねるか、矢印キーで選ぶと、その記録が出ます。"));
    layout->addWidget(m_keyDetails);
    layout->addStretch();

    connect(m_layoutChooser, &QComboBox::currentIndexChanged, this, [this] {
        m_keyboard->setLayoutKind(KeyboardWidget::Layout(m_layoutChooser->currentData().toInt()));
    });
    connect(m_measureChooser, &QComboBox::currentIndexChanged, this, [this] {
        m_keyboard->setMeasure(KeyboardWidget::Measure(m_measureChooser->currentData().toInt()));
    });
    connect(m_keyboard, &KeyboardWidget::keySelected, this,
            [this](QChar key) { m_keyDetails->setText(keyDetails(key)); });
    return page;
}

// 20% larger than the dialog's font: the 10-point font set in the constructor gives 12 points.
QFont StatisticsWindow::detailsFont() const
{
    QFont details = font();
    details.setPointSizeF(font().pointSizeF() * 1.2);
    return details;
}

QString StatisticsWindow::kanaDetails(const QString &kana) const
{
    // The figures come from the table widget, so every kana reads as not yet typed when the table
    // was never built.
    const History::UnitFigures *unit = m_kanaTable ? m_kanaTable->figures(kana) : nullptr;
    // A kana with no figures and one typed zero times get the same message.
    if (!unit || unit->typed == 0)
        return QStringLiteral("「%1」はまだ打っていません。").arg(kana);
    QString text = QStringLiteral("「%1」　%2 回打って、ミス率 %3。打ち始めまで %4、打ち終わるまで %5（どちらも中央値）。")
                       .arg(kana)
                       .arg(unit->typed)
                       .arg(WeaknessScale::percent(unit->missRate), milliseconds(unit->medianFirstKeyMs),
                            milliseconds(unit->medianThroughMs));
    // Uncertain units still show their figures, but carry a note that no verdict is made.
    if (unit->uncertain)
        text += QStringLiteral("\nまだ回数が少ないので、得意か苦手かは判定していません。");
    // Only the first confusion listed for this unit is shown; the analysis's order decides which
    // one that is.
    const auto confusion = std::find_if(m_analysis->confusions.cbegin(), m_analysis->confusions.cend(),
                                        [&](const History::Confusion &c) { return c.unit == kana; });
    if (confusion != m_analysis->confusions.cend())
        text += QStringLiteral("\nいちばん多い打ち間違い：%1（%2 回）").arg(History::describe(*confusion)).arg(confusion->count);
    return text;
}

QString StatisticsWindow::keyDetails(QChar key) const
{
    if (!m_keyboard)
        return {};
    const KeyboardWidget::KeyTotals totals = m_keyboard->totals(key);
    // Letters are shown in upper case; every other key is shown by keyName's text.
    const QString name = key.isLetter() ? QString(key.toUpper()) : History::keyName(key);
    if (totals.typed == 0)
        return QStringLiteral("キー %1 はまだ打っていません。").arg(name);
    QString text = QStringLiteral("キー %1　%2 回打って、ミス率 %3。押すまで %4（中央値）、ふだんの %5 の時間。")
                       .arg(name)
                       .arg(totals.typed)
                       .arg(WeaknessScale::percent(totals.missRate), milliseconds(totals.medianDelayMs),
                            times(totals.slowness));
    if (totals.uncertain)
        text += QStringLiteral("\nまだ回数が少ないので、得意か苦手かは判定していません。");
    return text;
}

void StatisticsWindow::composePractice()
{
    if (!m_analysis || !m_sources.compose)
        return;
    // An empty path means the course could not be made. The error stays in the status label and
    // the dialog stays open.
    const Practice practice = m_sources.compose(*m_analysis);
    if (practice.path.isEmpty()) {
        m_practiceStatus->setText(QStringLiteral("練習コースを作れませんでした：%1").arg(practice.error));
        return;
    }
    // The path is kept for the caller, and accept closes the dialog with an accepted result.
    m_practiceCourse = practice.path;
    accept();
}

void StatisticsWindow::chooseGhostRace()
{
    if (!m_sources.fetchReplay)
        return;
    QInputDialog ask(this);
    ask.setObjectName(QStringLiteral("GhostRaceAsk"));
    ask.setWindowTitle(kGhostRaceCaption);
    ask.setInputMode(QInputDialog::IntInput);
    ask.setLabelText(QStringLiteral("ランキングの記録の番号（リプレイのページの id=）"));
    // Record numbers start at 1, so the input cannot go below that.
    ask.setIntRange(1, std::numeric_limits<int>::max());
    if (ask.exec() != QDialog::Accepted)
        return;
    const int id = ask.intValue();
    // The fetch returns its result directly, so the dialog waits for it. No reply and an
    // unreadable replay both end in the same message.
    const std::optional<QByteArray> json = m_sources.fetchReplay(id);
    Ghost::Opponent opponent;
    std::optional<Ghost> ghost = json ? Ghost::fromReplay(*json, &opponent) : std::nullopt;
    if (!ghost) {
        m_practiceStatus->setText(QStringLiteral("記録 %1 のリプレイを取得できませんでした").arg(id));
        return;
    }
    // Only runs of the four built-in courses can be raced. A replay of any other course is
    // refused, with the record's number in the status.
    static const QStringList builtIn{QStringLiteral("normal"), QStringLiteral("special"), QStringLiteral("apply"),
                                     QStringLiteral("mania")};
    if (!builtIn.contains(opponent.course)) {
        m_practiceStatus->setText(QStringLiteral("記録 %1 は組み込みのコースの記録ではありません").arg(id));
        return;
    }
    // The opponent's course, name and ghost are kept for the caller before the dialog closes as
    // accepted.
    m_ghostRace = GhostRace{opponent.course, opponent.name, std::move(*ghost)};
    accept();
}

void StatisticsWindow::fitSize()
{
    // As large as its contents want, within the screen: the pages scroll when it is
    // smaller. Sized before it is shown, so that it opens centred over its parent.
    const int line = fontMetrics().height();
    // The floor is measured in text lines, so it grows with the font. At an 18-pixel line, 72 by
    // 40 lines is 1296 by 720 pixels with an analysis, and 36 by 16 lines is 648 by 288 for the
    // message alone.
    const QSize least = m_analysis ? QSize(line * 72, line * 40) : QSize(line * 36, line * 16);
    resize(WindowFit::fittingSize(sizeHint().expandedTo(least), WindowFit::frameMargins(this),
                                  WindowFit::availableGeometry(this)));
}

bool StatisticsWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only resizes of the kana area's viewport are acted on, and every event still goes on to
    // QDialog's filter.
    if (watched == m_kanaViewport && event->type() == QEvent::Resize)
        arrangeKana(static_cast<QResizeEvent *>(event)->size().width());
    return QDialog::eventFilter(watched, event);
}

void StatisticsWindow::arrangeKana(int width)
{
    // Beside the chart at its smallest the figures want a column of their own; where the
    // page has no room for both, they go under it, so that the page scrolls only downwards.
    const int column = fontMetrics().height() * 14;
    const QMargins margins = m_kanaLayout->contentsMargins();
    // The width needed for both side by side: the table's smallest width, the layout's spacing,
    // the fixed column and the side margins. For example, a 600-pixel table, spacing 6, a
    // 252-pixel column (14 lines of 18 pixels) and margins of 9 and 9 need 876 pixels.
    const int besideWidth = m_kanaTable->minimumSizeHint().width() + m_kanaLayout->spacing() + column +
                            margins.left() + margins.right();
    if (width >= besideWidth) {
        m_kanaLayout->setDirection(QBoxLayout::LeftToRight);
        // Beside the table the figures take exactly the column's width.
        m_kanaDetails->setFixedWidth(column);
    } else {
        m_kanaLayout->setDirection(QBoxLayout::TopToBottom);
        // When stacked, both limits that setFixedWidth set are undone, so the label spans the
        // page.
        m_kanaDetails->setMinimumWidth(0);
        m_kanaDetails->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void StatisticsWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The frame is known now: the window shrinks when even that makes it too large.
    resize(WindowFit::fittingSize(size(), WindowFit::frameMargins(this), WindowFit::availableGeometry(this)));
    WindowFit::keepOnScreen(this);
}
