#include "resultscreen.h"

#include "personalbest.h"
#include "platform/download.h"
#include "platform/fonts.h"
#include "platform/openurl.h"
#include "platform/twips.h"
#include "rankingrequest.h"
#include "settings/settings.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

const QString Result::kRegistering = QStringLiteral("ネットランキングに登録中です・・・　しばらくお待ちください");
const QString Result::kRegistered = QStringLiteral("正常に登録されました");
const QString Result::kRegistrationFailed =
    QStringLiteral("登録に失敗しました　サーバが落ちているか、インターネットへの接続に問題があります\r\n"
                   "上のボタンから手動で登録することができます");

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

// A long rank ("SSSS+32") would not fit the label at its full size: it is drawn
// smaller until it does.
void fitToWidth(QLabel *label)
{
    QFont font = label->font();
    while (font.pointSizeF() > 12 && QFontMetricsF(font).horizontalAdvance(label->text()) > label->width())
        font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
}

} // namespace

Result::Result(Globals &g, const QString &programFolder, QWidget *parent)
    : QDialog(parent)
    , m_g(g)
    , m_programFolder(programFolder)
{
    setObjectName(QStringLiteral("Result"));
    setWindowTitle(QStringLiteral("成績"));
    setFixedSize(Twips::toPixels(9705, this), Twips::toPixels(4650, this));
    setFont(makeFont(Fonts::kProportionalGothic, 9));

    // The rank stands large behind the result text, in a light colour that leaves the
    // text readable.
    m_rankLbl = new QLabel(m_g.strRank, this);
    m_rankLbl->setObjectName(QStringLiteral("RankLbl"));
    m_rankLbl->setGeometry(Twips::rect(120, 1200, 9135, 2775, this));
    m_rankLbl->setFont(makeFont(Fonts::kProportionalGothic, 99.75));
    m_rankLbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fitToWidth(m_rankLbl);
    QPalette rankPalette = m_rankLbl->palette();
    rankPalette.setColor(QPalette::WindowText, QColor(255, 140, 0, 110));
    m_rankLbl->setPalette(rankPalette);

    m_label1 = new QLabel(m_g.strResult, this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setGeometry(Twips::rect(120, 840, 9495, 3375, this));
    m_label1->setFont(makeFont(Fonts::kFixedGothic, 14.25, true));
    m_label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label1->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_label2 = new QLabel(QStringLiteral("自動的にネットランキングに登録されます"), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setGeometry(Twips::rect(2040, 4200, 7455, 615, this));
    m_label2->setWordWrap(true);
    m_label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label2->setVisible(m_g.intNetRanking != 0);

    m_image1 = new QLabel(this);
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setGeometry(Twips::rect(120, 120, 1440, 735, this));
    m_image1->setPixmap(QPixmap(QStringLiteral(":/artwork/result.svg")));
    m_image1->setScaledContents(true);

    m_registBtn = makeButton(this, "RegistBtn", QStringLiteral("手動で登録"), Twips::rect(7080, 120, 1215, 495, this));
    m_registBtn->hide();
    connect(m_registBtn, &QPushButton::clicked, this,
            [this] { OpenURL(Settings::manualRegistrationUrl(m_g)); });

    m_okBtn = makeButton(this, "OkBtn", QStringLiteral("確認"), Twips::rect(8400, 120, 1215, 495, this));
    m_okBtn->setEnabled(false);
    connect(m_okBtn, &QPushButton::clicked, this, &QDialog::accept);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(kSequenceDelayMs);
    m_timer1->setSingleShot(true);
    connect(m_timer1, &QTimer::timeout, this, &Result::runSequence);
    m_timer1->start();
}

void Result::reject()
{
    if (m_okBtn->isEnabled())
        accept();
}

void Result::runSequence()
{
    m_timer1->stop();
    if (m_g.intNetRanking == 1) {
        m_label2->setText(kRegistering);
        m_label2->repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

        bool newPersonalBest = false;
        if (updatePersonalBest(m_g)) {
            m_g.strComment = askForComment();
            newPersonalBest = true;
        }
        registerResult(newPersonalBest);
    } else {
        m_registBtn->show();
    }
    m_okBtn->setEnabled(true);
    m_okBtn->setDefault(true);
    m_okBtn->setFocus();
}

QString Result::askForComment()
{
    QInputDialog prompt(this);
    prompt.setWindowTitle(QStringLiteral("コメントの入力"));
    prompt.setLabelText(QStringLiteral("ネットランキング用のコメントを入力してください"));
    prompt.setTextValue(QString());
    return prompt.exec() == QDialog::Accepted ? prompt.textValue() : QString();
}

void Result::registerResult(bool newPersonalBest)
{
    RankingRequest::prepareComment(m_g);
    // A result without a check code (points beyond what it can carry) is not sent and
    // must not be reported as registered.
    const std::optional<QString> address = RankingRequest::address(m_g, newPersonalBest);
    const bool registered =
        address && Download::toFile(RankingRequest::transportForm(*address), m_programFolder + QStringLiteral("/Score.htm"));
    if (registered) {
        m_label2->setText(kRegistered);
    } else {
        m_registBtn->show();
        m_label2->setText(kRegistrationFailed);
    }
}
