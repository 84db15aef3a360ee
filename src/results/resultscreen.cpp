#include "resultscreen.h"

#include "platform/download.h"
#include "platform/fonts.h"
#include "platform/openurl.h"
#include "platform/textfit.h"
#include "platform/twips.h"
#include "settings/settings.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

const QString ResultScreen::kAutomatic = QStringLiteral("自動的にネットランキングに登録されます");
const QString ResultScreen::kRegistering =
    QStringLiteral("ネットランキングに登録中です・・・　しばらくお待ちください");
const QString ResultScreen::kRegistered = QStringLiteral("正常に登録されました");
const QString ResultScreen::kRegistrationFailed =
    QStringLiteral("登録に失敗しました　サーバが落ちているか、インターネットへの接続に問題があります\r\n"
                   "上のボタンから手動で登録することができます");
const QString ResultScreen::kOutOfRange =
    QStringLiteral("この成績は数値が範囲を超えているため、ネットランキングに登録できません");

namespace {

constexpr int kSequenceDelayMs = 500;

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

ResultScreen::ResultScreen(Globals &g, const GameFiles &files, QWidget *parent, Registration::Transport transport)
    : QDialog(parent)
    , m_g(g)
    , m_files(files)
    , m_transport(transport ? std::move(transport) : Registration::Transport(
                                                          [](const QByteArray &address, const QString &path) {
                                                              return Download::toFile(address, path);
                                                          }))
{
    setObjectName(QStringLiteral("Result"));
    setWindowTitle(QStringLiteral("成績"));
    setFixedSize(Twips::toPixels(9705, this), Twips::toPixels(4650, this));
    setFont(makeFont(Fonts::kProportionalGothic, 9));

    // The rank stands large behind the result text, in a light colour that leaves the
    // text readable.
    m_rankLabel = new QLabel(m_g.strRank, this);
    m_rankLabel->setObjectName(QStringLiteral("RankLbl"));
    m_rankLabel->setGeometry(Twips::rect(120, 1200, 9135, 2775, this));
    m_rankLabel->setFont(TextFit::fittingFont(makeFont(Fonts::kProportionalGothic, 99.75), m_g.strRank,
                                              m_rankLabel->width()));
    m_rankLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette rankPalette = m_rankLabel->palette();
    rankPalette.setColor(QPalette::WindowText, QColor(255, 140, 0, 110));
    m_rankLabel->setPalette(rankPalette);

    m_resultLabel = new QLabel(m_g.strResult, this);
    m_resultLabel->setObjectName(QStringLiteral("Label1"));
    m_resultLabel->setGeometry(Twips::rect(120, 840, 9495, 3375, this));
    m_resultLabel->setFont(makeFont(Fonts::kFixedGothic, 14.25, true));
    m_resultLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_resultLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_statusLabel = new QLabel(kAutomatic, this);
    m_statusLabel->setObjectName(QStringLiteral("Label2"));
    m_statusLabel->setGeometry(Twips::rect(2040, 4200, 7455, 615, this));
    m_statusLabel->setWordWrap(true);
    m_statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_statusLabel->setVisible(m_g.intNetRanking != 0);

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("Image1"));
    m_picture->setGeometry(Twips::rect(120, 120, 1440, 735, this));
    m_picture->setPixmap(QPixmap(QStringLiteral(":/artwork/result.svg")));
    m_picture->setScaledContents(true);

    m_manualButton =
        makeButton(this, "RegistBtn", QStringLiteral("手動で登録"), Twips::rect(7080, 120, 1215, 495, this));
    m_manualButton->hide();
    connect(m_manualButton, &QPushButton::clicked, this,
            [this] { OpenURL(Settings::manualRegistrationUrl(m_g)); });

    m_okButton = makeButton(this, "OkBtn", QStringLiteral("確認"), Twips::rect(8400, 120, 1215, 495, this));
    m_okButton->setEnabled(false);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);

    m_sequenceTimer = new QTimer(this);
    m_sequenceTimer->setObjectName(QStringLiteral("Timer1"));
    m_sequenceTimer->setInterval(kSequenceDelayMs);
    m_sequenceTimer->setSingleShot(true);
    connect(m_sequenceTimer, &QTimer::timeout, this, &ResultScreen::runSequence);
    m_sequenceTimer->start();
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

void ResultScreen::runSequence()
{
    m_sequenceTimer->stop();
    // The registration may wait for the server for seconds. What the player types at
    // this window meanwhile is dropped, so that an impatient Enter cannot close the
    // screen the moment OK comes on, before the outcome could be read.
    m_registering = true;
    qApp->installEventFilter(this);
    if (m_g.intNetRanking == 1) {
        m_statusLabel->setText(kRegistering);
        m_statusLabel->repaint();
        QCoreApplication::processEvents();
    }
    Registration registration(m_g, m_files.rankingAnswer(), [this] { return askForComment(); }, m_transport);
    showOutcome(registration.run());
    qApp->removeEventFilter(this);
    m_registering = false;

    m_okButton->setEnabled(true);
    m_okButton->setDefault(true);
    m_okButton->setFocus();
}

void ResultScreen::showOutcome(const Registration::Outcome &outcome)
{
    switch (outcome.status) {
    case Registration::Status::NetRankingOff:
        m_manualButton->show();
        break;
    case Registration::Status::Registered:
        m_statusLabel->setText(kRegistered);
        break;
    case Registration::Status::Failed:
        m_manualButton->show();
        m_statusLabel->setText(kRegistrationFailed);
        break;
    case Registration::Status::OutOfRange:
        // Without a check code the manual page cannot take the result either.
        m_statusLabel->setText(kOutOfRange);
        break;
    }
}

QString ResultScreen::askForComment()
{
    QInputDialog prompt(this);
    prompt.setWindowTitle(QStringLiteral("コメントの入力"));
    prompt.setLabelText(QStringLiteral("ネットランキング用のコメントを入力してください"));
    prompt.setTextValue(QString());
    return prompt.exec() == QDialog::Accepted ? prompt.textValue() : QString();
}
