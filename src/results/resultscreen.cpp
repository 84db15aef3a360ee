#include "resultscreen.h"

#include "rankinganswer.h"
#include "sentencetable.h"
#include "textlimits.h"
#include "history/statisticssources.h"
#include "platform/download.h"
#include "platform/fonts.h"
#include "platform/openurl.h"
#include "platform/textfit.h"
#include "platform/twips.h"
#include "platform/windowfit.h"
#include "settings/savedtext.h"
#include "settings/settings.h"

#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <functional>

const QString ResultScreen::kAutomatic = QStringLiteral("自動的にネットランキングに登録されます");
const QString ResultScreen::kRegistering =
    QStringLiteral("ネットランキングに登録中です・・・　しばらくお待ちください");
const QString ResultScreen::kRegistered = QStringLiteral("正常に登録されました");
const QString ResultScreen::kRegistrationFailed =
    QStringLiteral("登録に失敗しました　サーバが落ちているか、インターネットへの接続に問題があります\r\n"
                   "上のボタンから手動で登録することができます");
const QString ResultScreen::kOutOfRange =
    QStringLiteral("この成績は数値が範囲を超えているため、ネットランキングに登録できません");
const QString ResultScreen::kWaiting = QStringLiteral("登録中…　%1 秒");
const QString ResultScreen::kRefusalReason = QStringLiteral("理由：%1");
const QString ResultScreen::kFiguresClosed = QStringLiteral("文ごとの記録 ▸");
const QString ResultScreen::kFiguresOpen = QStringLiteral("文ごとの記録 ▾");

namespace {

constexpr int kSequenceDelayMs = 500;
constexpr int kWaitTickMs = 1000;

// The window and its controls, in twips, as they stand when the window has its full size.
constexpr int kClientWidth = 9705;
constexpr int kClientHeight = 4650;
constexpr int kEdge = 120;            // the margin the controls keep from the window's edges
constexpr int kRankLeft = 120, kRankTop = 1200, kRankWidth = 9135, kRankHeight = 2775;
constexpr int kStatusLeft = 2040, kStatusTop = 4200, kStatusWidth = 7455, kStatusHeight = 615;
// The statistics button stands beside the picture, in the strip above the result text.
constexpr int kStatisticsLeft = 1680;
// 「もう一度」 stands beside it, clear of the manual-registration button.
constexpr int kRetryLeft = 3000;
constexpr int kRegistLeft = 7080, kOkLeft = 8400, kButtonTop = 120, kButtonWidth = 1215, kButtonHeight = 495;
constexpr double kSmallestRankPoints = 24.0;
// The band under the window's own area: a line of the height of a button, and the margin.
constexpr int kBandLineHeight = 495;
constexpr int kFiguresButtonWidth = 1800;
// How many rows the table of the sentences shows before it scrolls.
constexpr int kTableRows = 8;

const QString kCommentTitle = QStringLiteral("コメントの入力");
const QString kCommentLabel = QStringLiteral("ネットランキング用のコメントを入力してください");
const QString kCommentLinePrefix = QStringLiteral("コメント：");
const QString kTriedAddress = QStringLiteral("（接続先：%1）");

// The comment travels in Shift-JIS, as the nickname is kept: what cannot travel as it
// is typed is refused or replaced, with these notices, before anything is sent.
QString refusedCommentNotice(const SavedText::Outcome &comment)
{
    return SavedText::refusedNotice(comment, {QStringLiteral("コメント"),
                                              QStringLiteral("ネットランキングに送れません"),
                                              QStringLiteral("送れます")});
}

QString replacedCommentNotice(const SavedText::Outcome &comment)
{
    QString text = QStringLiteral("コメントの次の文字は、同じ形の別の文字になるため、その文字に置き換えました。");
    for (const SavedText::Replacement &r : comment.replaced)
        text += QStringLiteral("\n「%1」は「%2」").arg(r.typed, r.saved);
    return text + QStringLiteral("\nこのままでよければ OK を押してください。");
}

// The comment prompt: OK takes a comment only when it travels as it reads.
class CommentPrompt : public QInputDialog
{
public:
    using Place = std::function<void(QWidget *)>;

    CommentPrompt(QWidget *parent, Place place)
        : QInputDialog(parent)
        , m_place(std::move(place))
    {
        setWindowTitle(kCommentTitle);
        setLabelText(kCommentLabel);
        setTextValue(QString());
    }

    void done(int result) override
    {
        if (result == QDialog::Accepted) {
            const SavedText::Outcome checked = SavedText::check(textValue());
            if (!checked.savable()) {
                showNotice(refusedCommentNotice(checked));
                return;
            }
            // The ranking server takes no longer comment, nor one with a control character.
            const QString overLimit = TextLimits::problem(TextLimits::Text::Comment, checked.text);
            if (!overLimit.isEmpty()) {
                showNotice(overLimit);
                return;
            }
            if (!checked.replaced.isEmpty()) {
                setTextValue(checked.text);
                showNotice(replacedCommentNotice(checked));
                return;
            }
        }
        QInputDialog::done(result);
    }

    void place()
    {
        adjustSize();
        m_place(this);
    }

private:
    void showNotice(const QString &notice)
    {
        setLabelText(kCommentLabel + QStringLiteral("\n\n") + notice);
        place();
    }

    Place m_place;
};

// Where text drawn in font, right-aligned and centred upright in box, puts its ink.
QRect inkOf(const QFont &font, const QRect &box, const QString &text)
{
    const QFontMetrics metrics(font);
    const int left = box.right() + 1 - metrics.horizontalAdvance(text);
    const int top = box.top() + (box.height() - metrics.height()) / 2;
    return metrics.tightBoundingRect(text).translated(left, top + metrics.ascent());
}

qint64 overlap(const QRect &area, const QList<QRect> &rects)
{
    qint64 sum = 0;
    for (const QRect &r : rects) {
        const QRect both = area.intersected(r);
        sum += qint64(both.width()) * both.height();
    }
    return sum;
}

QFont makeFont(const QString &family, double pointSize, bool bold = false)
{
    QFont f(family);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, QRect geometry)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

} // namespace

ResultScreen::ResultScreen(Globals &g, const GameFiles &files, QWidget *parent, Registration::Transport transport,
                           StatisticsWindow::Sources statistics)
    : QDialog(parent)
    , m_g(g)
    , m_files(files)
    , m_transport(transport ? std::move(transport) : Registration::Transport(
                                                          [](const QByteArray &address, const QString &path) {
                                                              const Download::Answer answer =
                                                                  Download::fetch(address, path);
                                                              return Registration::Answer{answer.status, answer.body,
                                                                                          answer.saved};
                                                          }))
    , m_statisticsSources(std::move(statistics))
{
    setObjectName(QStringLiteral("Result"));
    setWindowTitle(QStringLiteral("成績"));
    setFont(makeFont(Fonts::kProportionalGothic, 9));

    // The rank stands large behind the result text, in a light colour that leaves the
    // text readable.
    m_rankLabel = new QLabel(m_g.strRank, this);
    m_rankLabel->setObjectName(QStringLiteral("RankLbl"));
    m_rankLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette rankPalette = m_rankLabel->palette();
    rankPalette.setColor(QPalette::WindowText, QColor(255, 140, 0, 110));
    m_rankLabel->setPalette(rankPalette);

    m_resultLabel = new QLabel(m_g.strResult, this);
    m_resultLabel->setObjectName(QStringLiteral("Label1"));
    m_resultLabel->setFont(makeFont(Fonts::kFixedGothic, 14.25, true));
    m_resultLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_resultLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_statusLabel = new QLabel(kAutomatic, this);
    m_statusLabel->setObjectName(QStringLiteral("Label2"));
    m_statusLabel->setWordWrap(true);
    // It may carry the server's words, which are never markup.
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_statusLabel->setVisible(m_g.intNetRanking != 0);

    m_bestLabel = new QLabel(this);
    m_bestLabel->setObjectName(QStringLiteral("BestLbl"));
    m_bestLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_bestLabel->setFont(makeFont(Fonts::kProportionalGothic, 11, true));
    m_bestLabel->hide();

    m_ghostLabel = new QLabel(this);
    m_ghostLabel->setObjectName(QStringLiteral("GhostLbl"));
    m_ghostLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_ghostLabel->setFont(makeFont(Fonts::kProportionalGothic, 11, true));
    m_ghostLabel->hide();

    m_figuresButton = makeButton(this, "FiguresBtn", kFiguresClosed, QRect());
    m_figuresButton->hide();
    connect(m_figuresButton, &QPushButton::clicked, this, &ResultScreen::toggleFigures);

    m_figuresTable = new SentenceTable(this);
    m_figuresTable->hide();

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("Image1"));
    m_picture->setGeometry(Twips::rect(120, 120, 1440, 735, this));
    m_picture->setPixmap(QPixmap(QStringLiteral(":/artwork/result.svg")));
    m_picture->setScaledContents(true);

    m_manualButton = makeButton(this, "RegistBtn", QStringLiteral("手動で登録"), QRect());
    m_manualButton->hide();
    connect(m_manualButton, &QPushButton::clicked, this,
            [this] { OpenURL(Settings::manualRegistrationUrl(m_g)); });

    m_okButton = makeButton(this, "OkBtn", QStringLiteral("確認"), QRect());
    m_okButton->setEnabled(false);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);

    // Opens with OK, once the registration is over.
    m_statisticsButton = makeButton(this, "StatsBtn", StatisticsWindow::kTitle, QRect());
    m_statisticsButton->setEnabled(false);
    m_statisticsButton->setToolTip(StatisticsWindow::kDescription);
    connect(m_statisticsButton, &QPushButton::clicked, this, &ResultScreen::showStatistics);

    // Plays the same course again: on, with OK, once the registration is over.
    m_retryButton = makeButton(this, "RetryBtn", QStringLiteral("もう一度"), QRect());
    m_retryButton->setEnabled(false);
    m_retryButton->setToolTip(QStringLiteral("同じコースをもう一度プレイします（R キー）"));
    connect(m_retryButton, &QPushButton::clicked, this, [this] {
        m_retryRequested = true;
        accept();
    });

    WindowFit::fixSize(this, QSize(Twips::toPixels(kClientWidth, this), Twips::toPixels(kClientHeight, this)));
    layOut();

    m_sequenceTimer = new QTimer(this);
    m_sequenceTimer->setObjectName(QStringLiteral("Timer1"));
    m_sequenceTimer->setInterval(kSequenceDelayMs);
    m_sequenceTimer->setSingleShot(true);
    connect(m_sequenceTimer, &QTimer::timeout, this, &ResultScreen::runSequence);
    m_sequenceTimer->start();

    // Counts the seconds while the server takes its time.
    m_waitTimer = new QTimer(this);
    m_waitTimer->setInterval(kWaitTickMs);
    m_waitTimer->setTimerType(Qt::PreciseTimer);
    connect(m_waitTimer, &QTimer::timeout, this, [this] {
        const qint64 seconds = (m_waiting.elapsed() + kWaitTickMs / 2) / 1000;
        showStatus(kRegistering + QStringLiteral("\r\n") + kWaiting.arg(seconds));
    });
}

ResultScreen::~ResultScreen()
{
    if (m_registering)
        qApp->removeEventFilter(this);
}

void ResultScreen::reject()
{
    if (m_okButton->isEnabled())
        accept();
}

bool ResultScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (m_registering && isInput(event->type()) && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget == this || isAncestorOf(widget))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ResultScreen::setPreviousBest(const std::optional<PreviousBest> &previous)
{
    const int extraBefore = extraHeight();
    if (previous) {
        m_bestLabel->setText(personalBestLine(*previous, m_g.sngPoint));
        // A new best stands out; the best that was not beaten is told plainly.
        const bool newBest = previous->point && m_g.sngPoint > *previous->point;
        QPalette palette = m_bestLabel->palette();
        palette.setColor(QPalette::WindowText,
                         newBest ? QColor(200, 60, 0) : this->palette().color(QPalette::WindowText));
        m_bestLabel->setPalette(palette);
    }
    m_bestLabel->setVisible(previous.has_value());
    fitExtra(extraBefore);
}

void ResultScreen::setGhostLine(const QString &line)
{
    const int extraBefore = extraHeight();
    m_ghostLabel->setText(line);
    m_ghostLabel->setVisible(!line.isEmpty());
    fitExtra(extraBefore);
}

void ResultScreen::setSentenceFigures(std::vector<SentenceFigures> sentences)
{
    const int extraBefore = extraHeight();
    m_figuresTable->setSentences(std::move(sentences));
    m_figuresButton->setVisible(!m_figuresTable->isEmpty());
    if (m_figuresTable->isEmpty()) {
        m_tableHeight = 0;
        m_figuresTable->hide();
        m_figuresButton->setText(kFiguresClosed);
    }
    fitExtra(extraBefore);
}

void ResultScreen::toggleFigures()
{
    const int extraBefore = extraHeight();
    if (m_tableHeight > 0) {
        m_tableHeight = 0;
    } else {
        // As many rows as kTableRows before it scrolls, fewer when the screen has no
        // room for them under the window.
        const int edge = Twips::toPixels(kEdge, this);
        int rows = std::min(kTableRows, m_figuresTable->rowCount());
        const QRect available = WindowFit::availableGeometry(this);
        if (available.isValid()) {
            const QMargins frame = WindowFit::frameMargins(this);
            const int room = available.height() - frame.top() - frame.bottom() - height() - edge
                             - m_figuresTable->heightFor(0);
            rows = std::clamp(room / m_figuresTable->rowHeight(), 1, rows);
        }
        m_tableHeight = m_figuresTable->heightFor(rows) + edge;
    }
    m_figuresButton->setText(m_tableHeight > 0 ? kFiguresOpen : kFiguresClosed);
    m_figuresTable->setVisible(m_tableHeight > 0);
    fitExtra(extraBefore);
    if (isVisible())
        WindowFit::keepOnScreen(this);
}

bool ResultScreen::bandHasFirstLine() const
{
    return !m_bestLabel->isHidden() || !m_figuresTable->isEmpty();
}

int ResultScreen::bandHeight() const
{
    const int lines = (bandHasFirstLine() ? 1 : 0) + (m_ghostLabel->isHidden() ? 0 : 1);
    if (lines == 0)
        return 0;
    return Twips::toPixels(kBandLineHeight * lines + kEdge, this);
}

int ResultScreen::extraHeight() const
{
    return bandHeight() + m_tableHeight;
}

void ResultScreen::fitExtra(int extraHeightBefore)
{
    WindowFit::fixSize(this, QSize(width(), height() - extraHeightBefore + extraHeight()));
    layOut();
}

void ResultScreen::keyPressEvent(QKeyEvent *event)
{
    const bool plainKey = (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0;
    if (event->key() == Qt::Key_R && plainKey && !event->isAutoRepeat() && m_retryButton->isEnabled()) {
        m_retryButton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ResultScreen::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The frame is known now: the window shrinks when even that makes it too large.
    WindowFit::fixSize(this, size());
    WindowFit::keepOnScreen(this);
}

void ResultScreen::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layOut();
}

void ResultScreen::layOut()
{
    if (m_layingOut)
        return;
    m_layingOut = true;
    // At the full size the controls stand at their places. On a smaller screen they keep
    // to the window's edges: the buttons to its right, the texts within its width.
    const int edge = Twips::toPixels(kEdge, this);
    const auto fromRight = [this](int left) { return width() - Twips::toPixels(kClientWidth - left, this); };
    const auto within = [this, edge](QRect r) {
        r.setRight(std::min(r.right(), width() - edge / 2 - 1));
        return r;
    };
    m_rankLabel->setGeometry(within(Twips::rect(kRankLeft, kRankTop, kRankWidth, kRankHeight, this)));
    m_resultLabel->setGeometry(within(Twips::rect(120, 840, 9495, 3375, this)));
    m_statusLabel->setGeometry(within(Twips::rect(kStatusLeft, kStatusTop, kStatusWidth, kStatusHeight, this)));
    const int buttonTop = Twips::toPixels(kButtonTop, this);
    const QSize buttonSize(Twips::toPixels(kButtonWidth, this), Twips::toPixels(kButtonHeight, this));
    m_manualButton->setGeometry(QRect(QPoint(fromRight(kRegistLeft), buttonTop), buttonSize));
    m_okButton->setGeometry(QRect(QPoint(fromRight(kOkLeft), buttonTop), buttonSize));
    m_statisticsButton->setGeometry(QRect(QPoint(Twips::toPixels(kStatisticsLeft, this), buttonTop), buttonSize));
    m_retryButton->setGeometry(QRect(QPoint(Twips::toPixels(kRetryLeft, this), buttonTop), buttonSize));
    placeRank();
    placeStatus();
    // The band under the window's own area, which keeps its places above it: the best
    // at its left, the button of the table at its right, and the table under it.
    const int bandTop = height() - extraHeight();
    const int lineHeight = Twips::toPixels(kBandLineHeight, this);
    const QRect figuresButton(fromRight(kOkLeft + kButtonWidth - kFiguresButtonWidth), bandTop,
                              Twips::toPixels(kFiguresButtonWidth, this), lineHeight);
    m_figuresButton->setGeometry(figuresButton);
    const int bestRight = m_figuresTable->isEmpty() ? width() - edge : figuresButton.left() - edge;
    m_bestLabel->setGeometry(within(QRect(edge, bandTop, std::max(0, bestRight - edge), lineHeight)));
    // The ghost's line ends the band, under the best and the button of the table.
    const int ghostTop = bandTop + (bandHasFirstLine() ? lineHeight : 0);
    m_ghostLabel->setGeometry(within(QRect(edge, ghostTop, std::max(0, width() - 2 * edge), lineHeight)));
    m_figuresTable->setGeometry(edge, bandTop + bandHeight(), width() - 2 * edge, std::max(0, m_tableHeight - edge));
    m_layingOut = false;
}

void ResultScreen::runSequence()
{
    m_sequenceTimer->stop();
    // The registration may wait for the server for seconds. What the player types at
    // this window meanwhile is dropped, so that an impatient Enter cannot close the
    // screen the moment OK comes on, before the outcome could be read.
    m_registering = true;
    qApp->installEventFilter(this);
    if (m_g.intNetRanking == 1) {
        showStatus(kRegistering);
        m_statusLabel->repaint();
        QCoreApplication::processEvents();
    }
    Registration registration(
        m_g, m_files.rankingAnswer(), [this] { return askForComment(); },
        [this](const QByteArray &address, const QString &answerPath) { return send(address, answerPath); });
    showOutcome(registration.run());
    qApp->removeEventFilter(this);
    m_registering = false;

    m_okButton->setEnabled(true);
    m_okButton->setDefault(true);
    m_okButton->setFocus();
    m_statisticsButton->setEnabled(true);
    m_retryButton->setEnabled(true);
}

void ResultScreen::showStatistics()
{
    StatisticsWindow window(m_statisticsSources.load ? m_statisticsSources : StatisticsSources::forGame(m_files),
                            this);
    if (window.exec() != QDialog::Accepted || window.practiceCourse().isEmpty())
        return;
    // The course is played from the menu, once this screen and the play screen have closed.
    m_g.practiceCourseRequested = window.practiceCourse();
    accept();
}

Registration::Answer ResultScreen::send(const QByteArray &address, const QString &answerPath)
{
    // The transport lets events flow while it waits, so the count goes on meanwhile.
    m_waiting.start();
    m_waitTimer->start();
    Registration::Answer answer = m_transport(address, answerPath);
    m_waitTimer->stop();
    return answer;
}

void ResultScreen::showOutcome(const Registration::Outcome &outcome)
{
    switch (outcome.status) {
    case Registration::Status::NetRankingOff:
        m_manualButton->show();
        break;
    case Registration::Status::Registered:
        showStatus(outcome.place ? kRegistered + QStringLiteral("　")
                                       + RankingAnswer::placeText(m_g.strCourse, *outcome.place)
                                 : kRegistered);
        break;
    case Registration::Status::Failed: {
        m_manualButton->show();
        QString status = kRegistrationFailed + QStringLiteral("\r\n") + kTriedAddress.arg(Settings::rankingServer(m_g));
        // The server was reached and said why it would not take the result.
        if (outcome.refusal)
            status += QStringLiteral("\r\n") + kRefusalReason.arg(*outcome.refusal);
        showStatus(status);
        break;
    }
    case Registration::Status::OutOfRange:
        // Without a check code the manual page cannot take the result either.
        showStatus(kOutOfRange);
        break;
    }
}

void ResultScreen::showStatus(const QString &text)
{
    m_statusLabel->setText(text);
    placeStatus();
}

QString ResultScreen::askForComment()
{
    CommentPrompt prompt(this, [this](QWidget *p) { placeBeside(p); });
    prompt.place();
    return prompt.exec() == QDialog::Accepted ? prompt.textValue() : QString();
}

QList<QRect> ResultScreen::resultTextLines() const
{
    QList<QRect> lines;
    const QFontMetrics metrics(m_resultLabel->font());
    const QRect content = m_resultLabel->contentsRect().translated(m_resultLabel->pos());
    int top = content.top();
    for (const QString &line : m_resultLabel->text().split(QLatin1Char('\n'))) {
        lines.append(QRect(content.left(), top, metrics.horizontalAdvance(line), metrics.lineSpacing()));
        top += metrics.lineSpacing();
    }
    return lines;
}

void ResultScreen::placeBeside(QWidget *prompt) const
{
    // The prompt goes where it hides no line of the result text, inside the screen:
    // under the window, over it, beside it, or within it right of the short lines.
    const QRect available = WindowFit::availableGeometry(this);
    const QMargins frame = WindowFit::frameMargins(prompt);
    const QSize promptFrame = prompt->size().grownBy(frame);
    const QRect window = frameGeometry();
    const QPoint client = mapToGlobal(QPoint(0, 0));
    QList<QRect> lines;
    for (const QRect &line : resultTextLines())
        lines.append(line.translated(client));

    const int gap = Twips::toPixels(kEdge, this) / 2;
    const int centreX = window.center().x() - promptFrame.width() / 2;
    const int centreY = window.center().y() - promptFrame.height() / 2;
    const QPoint candidates[] = {
        {centreX, window.bottom() + 1 + gap},
        {centreX, window.top() - gap - promptFrame.height()},
        {window.right() + 1 + gap, centreY},
        {window.left() - gap - promptFrame.width(), centreY},
        {client.x() + width() - promptFrame.width(), client.y()},
        {client.x() + width() - promptFrame.width(), client.y() + height() - promptFrame.height()},
    };
    QPoint best;
    qint64 bestOverlap = -1;
    for (const QPoint &candidate : candidates) {
        const QPoint at =
            available.isValid() ? WindowFit::insidePosition(candidate, promptFrame, available) : candidate;
        const qint64 covered = overlap(QRect(at, promptFrame), lines);
        if (bestOverlap < 0 || covered < bestOverlap) {
            best = at;
            bestOverlap = covered;
        }
        if (covered == 0)
            break;
    }
    prompt->move(best);
}

void ResultScreen::placeRank()
{
    const QRect prescribed = m_rankLabel->geometry();
    const QString &rank = m_g.strRank;
    QFont font = TextFit::fittingFont(makeFont(Fonts::kProportionalGothic, 99.75), rank, prescribed.width());
    m_rankLabel->setFont(font);

    // The rank may stand behind the short lines of the text, but not on the comment,
    // the one line that reaches across the window: then it moves up above that line
    // and, when it must, grows smaller.
    const QList<QRect> lines = resultTextLines();
    const QStringList texts = m_resultLabel->text().split(QLatin1Char('\n'));
    const auto comment = std::find_if(texts.cbegin(), texts.cend(),
                                      [](const QString &line) { return line.startsWith(kCommentLinePrefix); });
    const qsizetype commentIndex = comment == texts.cend() ? -1 : comment - texts.cbegin();
    if (commentIndex < 0 || rank.isEmpty() || !inkOf(font, prescribed, rank).intersects(lines[commentIndex]))
        return;

    const QList<QRect> above = lines.mid(0, commentIndex);
    // A few pixels apart: the smoothed edges of the letters reach beyond their outline.
    const int bottom = lines[commentIndex].top() - 1 - Twips::toPixels(kEdge, this) / 3;
    QRect box;
    while (true) {
        const QFontMetrics metrics(font);
        const int boxTop = bottom - metrics.ascent() - metrics.tightBoundingRect(rank).bottom();
        box = QRect(prescribed.left(), boxTop, prescribed.width(), metrics.height());
        const QRect ink = inkOf(font, box, rank);
        if ((ink.top() >= prescribed.top() && overlap(ink, above) == 0) || font.pointSizeF() <= kSmallestRankPoints)
            break;
        font.setPointSizeF(std::max(kSmallestRankPoints, font.pointSizeF() * 0.95));
    }
    m_rankLabel->setFont(font);
    m_rankLabel->setGeometry(box);
}

void ResultScreen::placeStatus()
{
    // The status stands at its place when its lines fit there; a longer one moves up,
    // never onto the result text, and the window grows when even that is not enough.
    // The band under the window's own area stays under it.
    const int edge = Twips::toPixels(kEdge, this);
    const int band = extraHeight();
    const int areaHeight = height() - band;
    const QRect prescribed = Twips::rect(kStatusLeft, kStatusTop, kStatusWidth, kStatusHeight, this);
    const int width = m_statusLabel->width();
    const int needed = m_statusLabel->heightForWidth(width);
    const QList<QRect> lines = resultTextLines();
    const int textBottom = lines.isEmpty() ? 0 : lines.back().bottom() + 1;
    const int top = std::max(textBottom, std::min(prescribed.top(), areaHeight - edge - needed));
    if (top + needed + edge > areaHeight)
        WindowFit::fixSize(this, QSize(this->width(), top + needed + edge + band));
    m_statusLabel->setGeometry(prescribed.left(), top, width,
                               std::max(needed, std::min(prescribed.height(), height() - band - top)));
}
