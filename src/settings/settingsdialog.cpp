#include "settingsdialog.h"

#include "platform/fonts.h"
#include "platform/twips.h"
#include "platform/windowfit.h"
#include "results/textlimits.h"
#include "savedtext.h"
#include "settings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>
#include <QValidator>

#include <algorithm>
#include <array>
#include <span>

namespace {

const QString kTitle = QStringLiteral("Sorakey");

// Positions and sizes in twips; inside a frame they count from the frame's corner.
struct TwipsRect
{
    int left;
    int top;
    int width;
    int height;
};

// A frame with one group of option buttons and the spelling choice it edits. A group
// has two options, or three when the third caption is given; option i stands for the
// setting value i.
struct SpellingFrame
{
    const char *frameName;
    QStringView caption;
    TwipsRect geometry;
    const char *optionsName;
    std::array<QStringView, 3> options;
    qint16 Globals::*setting;
};

// In reading order, row by row, which is also the order that Tab goes through them; the
// input-view check box stands in the second row after the first kFramesBeforeInputView.
constexpr std::array kSpellingFrames{
    SpellingFrame{"Frame1", u"「じ」", {120, 2160, 1335, 1215}, "ZiOpt", {u"zi", u"ji"}, &Globals::intZi},
    SpellingFrame{"Frame2", u"「ち」", {1560, 2160, 1335, 1215}, "TiOpt", {u"ti", u"chi"}, &Globals::intTi},
    SpellingFrame{"Frame3", u"「つ」", {3000, 2160, 1335, 1215}, "TuOpt", {u"tu", u"tsu"}, &Globals::intTu},
    SpellingFrame{"Frame4", u"「し」", {120, 3480, 1335, 1215}, "SiOpt", {u"si", u"shi"}, &Globals::intSi},
    SpellingFrame{"Frame6", u"「ふ」", {1560, 3480, 1335, 1215}, "FuOpt", {u"fu", u"hu"}, &Globals::intFu},
    SpellingFrame{"Frame5", u"「しゃ　しゅ　しょ」", {120, 4800, 2775, 1215}, "SyaOpt",
                  {u"sya　syu　syo", u"sha　shu　sho"}, &Globals::intSya},
    SpellingFrame{"Frame7", u"「じゃ　じゅ　じょ」", {3000, 4080, 2775, 1575}, "ZyaOpt",
                  {u"zya　zyu　zyo", u"jya　jyu　jyo", u"ja　ju　jo"}, &Globals::intZya},
    SpellingFrame{"Frame9", u"「ぁ　ぃ　ぅ　ぇ　ぉ」", {120, 6120, 2775, 1215}, "LaOpt",
                  {u"la　li　lu　le　lo", u"xa　xi　xu　xe　xo"}, &Globals::intLa},
    SpellingFrame{"Frame8", u"「ちゃ　ちゅ　ちょ」", {3000, 5760, 2775, 1575}, "TyaOpt",
                  {u"tya　tyu　tyo", u"cha　chu　cho", u"cya　cyu　cyo"}, &Globals::intTya},
};
constexpr std::size_t kFramesBeforeInputView = 5;

// Under the spelling choices, the ranking server's field and below it the switch of the
// input-method spellings, a row apart as the frames are; the dialog is as much taller.
constexpr TwipsRect kRankingServerLabel{120, 7500, 1800, 300};
constexpr TwipsRect kRankingServerEdit{1920, 7440, 3855, 375};
constexpr TwipsRect kImeSpellingsCheck{120, 7920, 3855, 375};
constexpr TwipsRect kPlayInfoCheck{120, 8340, 3855, 375};
constexpr TwipsRect kKanaLineCheck{120, 8760, 3855, 375};
constexpr TwipsRect kGhostCheck{120, 9180, 3855, 375};
constexpr int kClientHeight = 9675;

const QString kImeSpellingsCaption = QStringLiteral("IMEと同じつづりも受け付ける");
// Broken into lines, so that the tip stays narrower than the dialog.
const QString kImeSpellingsTip =
    QStringLiteral("オンにすると、日本語入力(IME)で打てるつづりもすべて受け付けます。\n"
                   "例：「ん」の nn・xn、「っ」の xtu、thi・che・she など。\n"
                   "オフでは、ランキングの基準となるゲーム本来のつづりだけを受け付けます。");

// The options stand one below the other in their frame.
constexpr std::array kOptionTops{240, 600, 960};
constexpr int kOptionLeft = 120;
constexpr int kOptionHeight = 300;

QRect toPixels(const TwipsRect &r, const QWidget *widget)
{
    return Twips::rect(r.left, r.top, r.width, r.height, widget);
}

template<typename Widget>
Widget *makeControl(QWidget *parent, const char *name, const QString &caption, const TwipsRect &geometry)
{
    auto *widget = new Widget(caption, parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(toPixels(geometry, parent));
    return widget;
}

// The frames are drawn in the Windows style, which puts the caption on the frame's top
// line. The first option stands close under the caption; where the caption is drawn
// above the line, the option would sit on the line. One style for every frame, kept as
// long as the application.
QStyle *frameStyle()
{
    static QStyle *const style = [] {
        QStyle *windows = QStyleFactory::create(QStringLiteral("Windows"));
        if (windows)
            windows->setParent(qApp);
        return windows;
    }();
    return style;
}

QGroupBox *makeFrame(QWidget *parent, const char *name, const QString &caption, const TwipsRect &geometry)
{
    auto *frame = makeControl<QGroupBox>(parent, name, caption, geometry);
    if (QStyle *style = frameStyle())
        frame->setStyle(style);
    return frame;
}

// The nickname is one line of the settings file, so its box holds one line: of a paste
// of several lines it keeps the first, with the text around the paste. The box then
// shows what will be saved.
class SingleLineValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override
    {
        static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
        const qsizetype cut = input.indexOf(lineBreak);
        if (cut >= 0) {
            // The text held no line break before the edit, and the edit leaves the
            // cursor after what it put in: the lines to drop run from the first line
            // break up to the cursor.
            const qsizetype end = std::max<qsizetype>(pos, cut);
            input = input.left(cut) + input.mid(end).remove(lineBreak);
            pos = int(cut);
        }
        return Acceptable;
    }
};

QString refusedNicknameText(const SavedText::Outcome &nickname)
{
    return SavedText::refusedNotice(nickname, {QStringLiteral("ニックネーム"),
                                               QStringLiteral("設定ファイルに保存できません"),
                                               QStringLiteral("保存できます")});
}

QString replacedNicknameText(const SavedText::Outcome &nickname)
{
    QString text = QStringLiteral("ニックネームの次の文字は、設定ファイルでは同じ形の別の文字になるため、"
                                  "その文字に置き換えて保存します。");
    for (const SavedText::Replacement &r : nickname.replaced)
        text += QStringLiteral("\n「%1」は「%2」").arg(r.typed, r.saved);
    return text;
}

} // namespace

SettingsDialog::SettingsDialog(Globals &g, QWidget *parent)
    : QDialog(parent)
    , m_g(g)
{
    setObjectName(QStringLiteral("SettingFrm"));
    setWindowTitle(QStringLiteral("キー入力設定"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(Twips::toPixels(7500, this), Twips::toPixels(kClientHeight, this));
    QFont font(Fonts::kProportionalGothic);
    font.setPointSizeF(9);
    setFont(font);

    // Created in reading order: Tab goes through the controls in the order they were made.
    createNetRankingFrame();

    m_okButton = makeControl<QPushButton>(this, "Command1", QStringLiteral("設定"), {5880, 480, 1455, 495});
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &SettingsDialog::okClicked);
    m_cancelButton =
        makeControl<QPushButton>(this, "Command2", QStringLiteral("キャンセル"), {5880, 1080, 1455, 495});
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    createSpellingFrames();
    createRankingServerField();
    createImeSpellingsCheck();
    m_playInfoCheck = makeControl<QCheckBox>(this, "PlayInfoChk", QStringLiteral("プレイ中に情報を表示する"),
                                             kPlayInfoCheck);
    m_playInfoCheck->setChecked(true);
    m_kanaLineCheck = makeControl<QCheckBox>(this, "KanaLineChk", QStringLiteral("かなの読みを表示する"),
                                             kKanaLineCheck);
    m_kanaLineCheck->setChecked(true);
    m_ghostCheck = makeControl<QCheckBox>(this, "GhostChk", QStringLiteral("ゴーストを表示する"), kGhostCheck);
    m_ghostCheck->setChecked(true);
    WindowFit::fitToScreen(this);

    showSettings();
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::createNetRankingFrame()
{
    auto *frame = makeFrame(this, "Frame10", QStringLiteral("ネットランキング"), {120, 120, 5655, 1935});
    // Clear as designed: a file value other than 0 or 1 leaves it so.
    m_netRankingCheck = makeControl<QCheckBox>(
        frame, "NetRankingChk", QStringLiteral("ネットランキングに参加する(強く推奨)"), {120, 240, 3615, 495});
    makeControl<QLabel>(frame, "Label1", QStringLiteral("ネットランキング用の名前(ニックネーム)："),
                        {120, 840, 3615, 375});
    m_userNameEdit = new QLineEdit(frame);
    m_userNameEdit->setObjectName(QStringLiteral("Text1"));
    m_userNameEdit->setGeometry(Twips::rect(3480, 720, 1935, 375, frame));
    m_userNameEdit->setValidator(new SingleLineValidator(m_userNameEdit));
    makeControl<QLabel>(frame, "Label2", QStringLiteral("(できるだけかぶらないものを設定してください)"),
                        {1800, 1200, 3615, 375});
    makeControl<QLabel>(frame, "Label3", QStringLiteral("ネットランキングへの登録お待ちしています＾＾"),
                        {1440, 1560, 3975, 255});
}

void SettingsDialog::createSpellingFrames()
{
    const auto createFrame = [this](const SpellingFrame &spelling) {
        auto *frame = makeFrame(this, spelling.frameName, spelling.caption.toString(), spelling.geometry);
        auto *options = new QButtonGroup(this);
        const QString name = QLatin1String(spelling.optionsName);
        options->setObjectName(name);
        for (std::size_t i = 0; i < spelling.options.size() && !spelling.options[i].isEmpty(); ++i) {
            auto *option = new QRadioButton(spelling.options[i].toString(), frame);
            option->setObjectName(name + QLatin1Char('_') + QString::number(i));
            const int width = spelling.geometry.width - 2 * kOptionLeft;
            option->setGeometry(Twips::rect(kOptionLeft, kOptionTops[i], width, kOptionHeight, frame));
            options->addButton(option, int(i));
        }
        m_spellingChoices.push_back({options, spelling.setting});
    };

    const std::span frames(kSpellingFrames);
    for (const SpellingFrame &spelling : frames.first(kFramesBeforeInputView))
        createFrame(spelling);
    // Checked as designed: a file value other than 0 or 1 leaves it so.
    m_inputViewCheck = makeControl<QCheckBox>(this, "InputViewChk",
                                              QStringLiteral("入力に応じて自動的につづりを変化させる"),
                                              {3000, 3480, 3855, 495});
    m_inputViewCheck->setChecked(true);
    for (const SpellingFrame &spelling : frames.subspan(kFramesBeforeInputView))
        createFrame(spelling);
}

void SettingsDialog::createRankingServerField()
{
    auto *label = makeControl<QLabel>(this, "RankingServerLabel", QStringLiteral("ランキングサーバー："),
                                      kRankingServerLabel);
    m_rankingServerEdit = new QLineEdit(this);
    m_rankingServerEdit->setObjectName(QStringLiteral("RankingServerEdit"));
    m_rankingServerEdit->setGeometry(toPixels(kRankingServerEdit, this));
    m_rankingServerEdit->setValidator(new SingleLineValidator(m_rankingServerEdit));
    // Empty stands for the default, which the box shows greyed.
    m_rankingServerEdit->setPlaceholderText(Settings::kDefaultRankingServer);
    label->setBuddy(m_rankingServerEdit);
}

void SettingsDialog::createImeSpellingsCheck()
{
    // Clear as designed, which is the default: a file value other than 0 or 1 leaves it so.
    m_imeSpellingsCheck = makeControl<QCheckBox>(this, "ImeSpellingsChk", kImeSpellingsCaption, kImeSpellingsCheck);
    m_imeSpellingsCheck->setToolTip(kImeSpellingsTip);
}

void SettingsDialog::showSettings()
{
    for (const SpellingChoice &choice : m_spellingChoices) {
        // Any value that names no option of the group counts as its last option: a
        // non-zero value is the second of two, a value other than 0 and 1 the third of three.
        const int count = int(choice.options->buttons().size());
        const int value = m_g.*choice.setting;
        choice.options->button(value >= 0 && value < count ? value : count - 1)->setChecked(true);
        // Tab into the group lands on its selected option, not on its first one.
        for (QAbstractButton *option : choice.options->buttons()) {
            const Qt::FocusPolicy policy = option->focusPolicy();
            option->setFocusPolicy(option->isChecked() ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                                       : Qt::FocusPolicy(policy & ~Qt::TabFocus));
        }
    }

    const auto showSwitch = [](QCheckBox *check, qint16 value) {
        if (value == 0 || value == 1)
            check->setChecked(value == 1);
    };
    showSwitch(m_inputViewCheck, m_g.intInputView);
    m_userNameEdit->setText(m_g.strUserName);
    showSwitch(m_netRankingCheck, m_g.intNetRanking);
    m_rankingServerEdit->setText(m_g.rankingServer);
    showSwitch(m_imeSpellingsCheck, m_g.imeSpellings);
    showSwitch(m_playInfoCheck, m_g.playInfo);
    showSwitch(m_kanaLineCheck, m_g.kanaLine);
    showSwitch(m_ghostCheck, m_g.ghost);
}

void SettingsDialog::takeSettings()
{
    for (const SpellingChoice &choice : m_spellingChoices)
        m_g.*choice.setting = qint16(choice.options->checkedId());
    m_g.intNetRanking = m_netRankingCheck->isChecked() ? 1 : 0;
    m_g.intInputView = m_inputViewCheck->isChecked() ? 1 : 0;
    m_g.strUserName = m_userNameEdit->text();
    m_g.rankingServer = m_rankingServerEdit->text().trimmed();
    m_g.imeSpellings = m_imeSpellingsCheck->isChecked() ? 1 : 0;
    m_g.playInfo = m_playInfoCheck->isChecked() ? 1 : 0;
    m_g.kanaLine = m_kanaLineCheck->isChecked() ? 1 : 0;
    m_g.ghost = m_ghostCheck->isChecked() ? 1 : 0;
}

bool SettingsDialog::refuseBadRankingServer()
{
    const QString typed = m_rankingServerEdit->text().trimmed();
    if (typed.isEmpty() || Settings::isRankingServerAddress(typed))
        return false;
    const QString text = QStringLiteral("ランキングサーバーのアドレスが正しくありません。\n%1\n"
                                        "http:// か https:// で始まり、サーバー名のあるアドレスを書いてください"
                                        "（例: http://ranking.example.org:8765）。\n"
                                        "空欄にすると、既定の %2 を使います。")
                             .arg(typed, Settings::kDefaultRankingServer);
    QMessageBox box(QMessageBox::Warning, kTitle, text, QMessageBox::Ok, this);
    box.exec();
    m_rankingServerEdit->setFocus();
    m_rankingServerEdit->selectAll();
    return true;
}

void SettingsDialog::okClicked()
{
    // The nickname must come back from the file as it is shown. What cannot is refused
    // before anything is taken or written, so that the player may change it or cancel.
    const SavedText::Outcome nickname = SavedText::check(m_userNameEdit->text());
    if (!nickname.savable()) {
        QMessageBox box(QMessageBox::Warning, kTitle, refusedNicknameText(nickname), QMessageBox::Ok, this);
        box.exec();
        m_userNameEdit->setFocus();
        m_userNameEdit->setSelection(int(m_userNameEdit->text().indexOf(nickname.refused.front())),
                                     int(nickname.refused.front().size()));
        return;
    }
    // The ranking server takes no longer nickname, nor one with a control character.
    const QString overLimit = TextLimits::problem(TextLimits::Text::Nickname, nickname.text);
    if (!overLimit.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, kTitle, overLimit, QMessageBox::Ok, this);
        box.exec();
        m_userNameEdit->setFocus();
        const auto [start, length] = TextLimits::offendingPart(TextLimits::Text::Nickname, nickname.text);
        m_userNameEdit->setSelection(int(start), int(length));
        return;
    }
    if (refuseBadRankingServer())
        return;
    if (!nickname.replaced.isEmpty()) {
        m_userNameEdit->setText(nickname.text);
        QMessageBox box(QMessageBox::Information, kTitle, replacedNicknameText(nickname), QMessageBox::Ok, this);
        box.exec();
    }

    takeSettings();
    if (!Settings::save(m_g)) {
        // The new settings hold for this run all the same: the game reads them from the
        // globals, not from the file.
        const QString text = QStringLiteral("設定を保存できませんでした。\n%1\n"
                                            "この設定は、ゲームを終了するまで有効です。")
                                 .arg(QDir::toNativeSeparators(m_g.strIniPath));
        QMessageBox box(QMessageBox::Warning, kTitle, text, QMessageBox::Ok, this);
        box.exec();
    }
    accept();
}
