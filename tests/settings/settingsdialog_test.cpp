#include "common/shiftjis.h"
#include "screens/screentesting.h"
#include "platform/twips.h"
#include "settings/settings.h"
#include "settings/settingsdialog.h"
#include "support/casename.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string_view>
#include <tuple>

namespace {

using namespace ScreenTesting;

const QString kIni = QStringLiteral("setting.ini");

// The file that OK writes over the defaults of a first start.
const QByteArray kDefaultFile = "[Setting]\r\nzi=0\r\nti=0\r\ntu=0\r\nsi=0\r\nfu=0\r\nsya=0\r\nzya=0\r\ntya=0\r\nla=0\r\n"
                                "InputView=1\r\nNetRanking=1\r\nusername=guest\r\n";

// The settings that the dialog shows and edits.
auto dialogSettings(const Globals &g)
{
    return std::tuple(g.intZi, g.intTi, g.intTu, g.intSi, g.intFu, g.intSya, g.intZya, g.intTya, g.intLa,
                      g.intInputView, g.intNetRanking, g.strUserName, g.imeSpellings, g.playInfo, g.kanaLine,
                      g.ghost);
}

struct MessageSeen
{
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QMessageBox::StandardButtons buttons;
};

// Answers the message boxes that come up while it lives with OK, noting what each showed.
class MessageBoxAnswerer
{
public:
    MessageBoxAnswerer()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                seen.append({box->windowTitle(), box->icon(), box->text(), box->standardButtons()});
                box->button(QMessageBox::Ok)->click();
            }
        });
        m_timer.start();
    }

    QList<MessageSeen> seen;

private:
    QTimer m_timer;
};

class SettingsDialogTest : public testing::Test
{
protected:
    void SetUp() override { g.strIniPath = folder.file(kIni); }

    // As the menu does: the settings are read, then the dialog shows them.
    void open()
    {
        Settings::load(g);
        dialog = std::make_unique<SettingsDialog>(g);
        dialog->show();
    }

    template<typename T>
    T *child(const QString &name) const
    {
        T *found = dialog->findChild<T *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    QAbstractButton *button(const char *name) const { return child<QAbstractButton>(QLatin1String(name)); }
    QLineEdit *nickname() const { return child<QLineEdit>(QStringLiteral("Text1")); }
    QLineEdit *rankingServer() const { return child<QLineEdit>(QStringLiteral("RankingServerEdit")); }

    // The caption of the option selected in a group.
    QString selected(const char *group) const
    {
        const QAbstractButton *option = child<QButtonGroup>(QLatin1String(group))->checkedButton();
        return option ? option->text() : QStringLiteral("<none>");
    }

    // Replaces the nickname as the player would: select all, delete, then the new text
    // through the input method, which is how Japanese is typed.
    void typeNickname(const QString &text) const { typeInto(nickname(), text); }

    void typeInto(QLineEdit *edit, const QString &text) const
    {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        if (!text.isEmpty()) {
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QCoreApplication::sendEvent(edit, &commit);
        }
    }

    void clickOk() const { QTest::mouseClick(child<QPushButton>(QStringLiteral("Command1")), Qt::LeftButton); }

    QByteArray file() const { return folder.read(kIni); }

    ProgramFolder folder;
    Globals g;
    std::unique_ptr<SettingsDialog> dialog;
};

TEST_F(SettingsDialogTest, FirstStartShowsTheDefaultsAndOkWritesThem)
{
    MessageBoxAnswerer answerer;
    open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("キー入力設定"));
    const std::pair<const char *, const char *> selections[] = {
        {"ZiOpt", "zi"},
        {"TiOpt", "ti"},
        {"TuOpt", "tu"},
        {"SiOpt", "si"},
        {"FuOpt", "fu"},
        {"SyaOpt", "sya　syu　syo"},
        {"ZyaOpt", "zya　zyu　zyo"},
        {"TyaOpt", "tya　tyu　tyo"},
        {"LaOpt", "la　li　lu　le　lo"},
    };
    for (const auto &[group, caption] : selections)
        EXPECT_EQ(selected(group), QString::fromUtf8(caption)) << group;
    EXPECT_TRUE(button("NetRankingChk")->isChecked());
    EXPECT_TRUE(button("InputViewChk")->isChecked());
    EXPECT_FALSE(button("ImeSpellingsChk")->isChecked());
    EXPECT_EQ(nickname()->text(), QStringLiteral("guest"));
    // The default address stands greyed in the empty box, and is not written.
    EXPECT_EQ(rankingServer()->text(), QString());
    EXPECT_EQ(rankingServer()->placeholderText(), QStringLiteral("http://localhost:8765"));
    EXPECT_FALSE(folder.exists(kIni));

    clickOk();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(file(), kDefaultFile);
    EXPECT_TRUE(answerer.seen.isEmpty());
}

// Without a file, cancel leaves it so: the next start is a first start again.
TEST_F(SettingsDialogTest, FirstStartCancelWritesNoFile)
{
    open();
    button("ZiOpt_1")->click();
    QTest::mouseClick(child<QPushButton>(QStringLiteral("Command2")), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(folder.exists(kIni));
    EXPECT_EQ(g.intZi, 0);
}

struct ControlCase
{
    const char *name;
    const char *control; // clicked once
    const char *line;    // the line of kDefaultFile that changes, as OK writes it
    qint16 Globals::*setting;
    qint16 value;
};

class SettingsDialogControl : public SettingsDialogTest, public testing::WithParamInterface<ControlCase>
{
};

// Each control edits its own setting and no other.
TEST_P(SettingsDialogControl, EditsItsOwnKey)
{
    const ControlCase &c = GetParam();
    open();
    button(c.control)->click();
    clickOk();

    // The default file with the key's line replaced.
    const QByteArray line = c.line;
    QByteArray expected = kDefaultFile;
    const qsizetype at = expected.indexOf("\n" + line.left(line.indexOf('=') + 1)) + 1;
    ASSERT_GT(at, 0);
    expected.replace(at, expected.indexOf('\r', at) - at, line);
    EXPECT_EQ(file(), expected);
    EXPECT_EQ(g.*c.setting, c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsDialogControl,
    testing::Values(ControlCase{"Ji", "ZiOpt_1", "zi=1", &Globals::intZi, 1},
                    ControlCase{"Chi", "TiOpt_1", "ti=1", &Globals::intTi, 1},
                    ControlCase{"Tsu", "TuOpt_1", "tu=1", &Globals::intTu, 1},
                    ControlCase{"Shi", "SiOpt_1", "si=1", &Globals::intSi, 1},
                    ControlCase{"Hu", "FuOpt_1", "fu=1", &Globals::intFu, 1},
                    ControlCase{"Sha", "SyaOpt_1", "sya=1", &Globals::intSya, 1},
                    ControlCase{"Jya", "ZyaOpt_1", "zya=1", &Globals::intZya, 1},
                    ControlCase{"Ja", "ZyaOpt_2", "zya=2", &Globals::intZya, 2},
                    ControlCase{"Cha", "TyaOpt_1", "tya=1", &Globals::intTya, 1},
                    ControlCase{"Cya", "TyaOpt_2", "tya=2", &Globals::intTya, 2},
                    ControlCase{"Xa", "LaOpt_1", "la=1", &Globals::intLa, 1},
                    ControlCase{"InputViewOff", "InputViewChk", "InputView=0", &Globals::intInputView, 0},
                    ControlCase{"NetRankingOff", "NetRankingChk", "NetRanking=0", &Globals::intNetRanking, 0}),
    caseName);

struct OddValueCase
{
    const char *name;
    const char *line;    // in the file before the dialog opens
    const char *control; // the option selected, or the check box
    bool checked;
    const char *written; // the line as OK writes it back
};

class SettingsDialogOddValue : public SettingsDialogTest, public testing::WithParamInterface<OddValueCase>
{
};

// A value that names no option counts as the last option of its group; a switch that
// is neither 0 nor 1 keeps the check box as it is designed.
TEST_P(SettingsDialogOddValue, ShowsItsChoiceAndOkWritesItBack)
{
    const OddValueCase &c = GetParam();
    folder.write(kIni, "[Setting]\r\n" + QByteArray(c.line) + "\r\n");
    open();
    EXPECT_EQ(button(c.control)->isChecked(), c.checked);
    clickOk();
    EXPECT_TRUE(file().contains("\r\n" + QByteArray(c.written) + "\r\n")) << file().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsDialogOddValue,
    testing::Values(OddValueCase{"ZiSevenIsJi", "zi=7", "ZiOpt_1", true, "zi=1"},
                    OddValueCase{"LaNegativeIsXa", "la=-3", "LaOpt_1", true, "la=1"},
                    OddValueCase{"ZyaFiveIsJa", "zya=5", "ZyaOpt_2", true, "zya=2"},
                    OddValueCase{"TyaNegativeIsCya", "tya=-1", "TyaOpt_2", true, "tya=2"},
                    OddValueCase{"NetRankingFiveStaysClear", "NetRanking=5", "NetRankingChk", false, "NetRanking=0"},
                    OddValueCase{"NetRankingTwoStaysClear", "NetRanking=2", "NetRankingChk", false, "NetRanking=0"},
                    OddValueCase{"InputViewThreeStaysChecked", "InputView=3", "InputViewChk", true, "InputView=1"},
                    OddValueCase{"InputViewNegativeStaysChecked", "InputView=-1", "InputViewChk", true,
                                 "InputView=1"},
                    OddValueCase{"ImeSpellingsTwoStaysClear", "ImeSpellings=2", "ImeSpellingsChk", false,
                                 "ImeSpellings=0"}),
    caseName);

struct CancelCase
{
    const char *name;
    void (*cancel)(SettingsDialog &dialog, QWidget *focus);
};

class SettingsDialogCancel : public SettingsDialogTest, public testing::WithParamInterface<CancelCase>
{
};

TEST_P(SettingsDialogCancel, ChangesNeitherGlobalsNorFile)
{
    folder.writeSettings(QStringLiteral("[Setting]\r\nzi=1\r\nzya=2\r\nInputView=0\r\nusername=そら\r\n"
                                        "NormalHiScore=500\r\nImeSpellings=1\r\n"));
    const QByteArray before = file();
    open();
    ASSERT_EQ(g.intZya, 2);
    const auto loaded = dialogSettings(g);

    button("ZiOpt_0")->click();
    button("ZyaOpt_1")->click();
    button("TyaOpt_2")->click();
    button("InputViewChk")->click();
    button("NetRankingChk")->click();
    button("ImeSpellingsChk")->click();
    button("PlayInfoChk")->click();
    button("KanaLineChk")->click();
    typeNickname(QStringLiteral("ゆうた"));
    GetParam().cancel(*dialog, nickname());

    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(dialogSettings(g), loaded);
    EXPECT_EQ(file(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsDialogCancel,
    testing::Values(CancelCase{"CancelButton",
                               [](SettingsDialog &dialog, QWidget *) {
                                   QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("Command2")),
                                                     Qt::LeftButton);
                               }},
                    CancelCase{"Escape", [](SettingsDialog &, QWidget *focus) { QTest::keyClick(focus, Qt::Key_Escape); }},
                    CancelCase{"CloseBox",
                               [](SettingsDialog &dialog, QWidget *) {
                                   QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                                       dialog.windowHandle());
                               }}),
    caseName);

struct NicknameCase
{
    const char *name;
    const char *typed;
    const char *line;     // as OK writes it, Shift-JIS
    const char *reloaded; // the nickname that the next start reads
    // Characters whose Shift-JIS code reads back as another character are saved as that
    // one, and the player is told so.
    const char *saved = nullptr;  // the nickname of this run when it is not the one typed
    const char *notice = nullptr; // part of the message that tells of it
};

class SettingsDialogNickname : public SettingsDialogTest, public testing::WithParamInterface<NicknameCase>
{
};

// The nickname is taken as typed, an empty one too, and Enter in its box is OK.
TEST_P(SettingsDialogNickname, IsWrittenAsTyped)
{
    const NicknameCase &c = GetParam();
    MessageBoxAnswerer answerer;
    open();
    typeNickname(QString::fromUtf8(c.typed));
    QTest::keyClick(nickname(), Qt::Key_Return);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(g.strUserName, QString::fromUtf8(c.saved ? c.saved : c.typed));
    EXPECT_TRUE(file().endsWith("\r\n" + QByteArray(c.line) + "\r\n")) << file().toStdString();
    if (c.notice) {
        ASSERT_EQ(answerer.seen.size(), 1);
        EXPECT_EQ(answerer.seen.front().icon, QMessageBox::Information);
        EXPECT_TRUE(answerer.seen.front().text.contains(QString::fromUtf8(c.notice)))
            << answerer.seen.front().text.toStdString();
    } else {
        EXPECT_TRUE(answerer.seen.isEmpty());
    }

    Globals nextStart;
    nextStart.strIniPath = g.strIniPath;
    Settings::load(nextStart);
    SettingsDialog reloaded(nextStart);
    EXPECT_EQ(nextStart.strUserName, QString::fromUtf8(c.reloaded));
    EXPECT_EQ(reloaded.findChild<QLineEdit *>(QStringLiteral("Text1"))->text(), QString::fromUtf8(c.reloaded));
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingsDialogNickname,
                         testing::Values(NicknameCase{"Empty", "", "username=", ""},
                                         NicknameCase{"Japanese", "そら", "username=\x82\xbb\x82\xe7", "そら"},
                                         NicknameCase{"BlanksAround", " sora ", "username= sora ", "sora"},
                                         NicknameCase{"WideSpacesAround", "　そら　", "username=\x81\x40\x82\xbb\x82\xe7\x81\x40",
                                                      "そら"},
                                         NicknameCase{"WaveDash", "そら〜〜", "username=\x82\xbb\x82\xe7\x81\x60\x81\x60",
                                                      "そら～～", "そら～～", "「〜」は「～」"},
                                         NicknameCase{"SignsAndDashes", "−—‖¢£¬",
                                                      "username=\x81\x7C\x81\x5C\x81\x61\x81\x91\x81\x92\x81\xCA",
                                                      "－―∥￠￡￢", "－―∥￠￡￢", "「¬」は「￢」"}),
                         caseName);

struct RefusedNicknameCase
{
    const char *name;
    std::u16string_view typed;
    const char *named; // how the message names the characters that cannot be saved
};

class SettingsDialogRefusedNickname : public SettingsDialogTest,
                                      public testing::WithParamInterface<RefusedNicknameCase>
{
};

// A nickname that the settings file cannot give back is not saved: the message names
// the characters, and the dialog stays open with the nickname as typed, so that the
// player can change it or cancel.
TEST_P(SettingsDialogRefusedNickname, NamesTheCharactersAndStaysOpen)
{
    const RefusedNicknameCase &c = GetParam();
    const QString typed = QStringView(c.typed).toString();
    MessageBoxAnswerer answerer;
    open();
    button("ZiOpt_1")->click();
    typeNickname(typed);
    clickOk();

    ASSERT_EQ(answerer.seen.size(), 1);
    const MessageSeen &box = answerer.seen.front();
    EXPECT_EQ(box.title, QStringLiteral("Sorakey"));
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_TRUE(box.text.contains(QString::fromUtf8(c.named))) << box.text.toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(nickname()->text(), typed);
    EXPECT_FALSE(folder.exists(kIni));
    EXPECT_EQ(g.intZi, 0);
    EXPECT_EQ(g.strUserName, QStringLiteral("guest"));

    typeNickname(QStringLiteral("そら"));
    clickOk();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(g.intZi, 1);
    EXPECT_EQ(g.strUserName, QStringLiteral("そら"));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsDialogRefusedNickname,
    testing::Values(RefusedNicknameCase{"Emoji", u"そら😀", "「😀」"},
                    RefusedNicknameCase{"Hangul", u"한글", "「한」「글」"},
                    RefusedNicknameCase{"YenSign", u"¥100", "「¥」"},
                    RefusedNicknameCase{"Overline", u"‾", "「‾」"},
                    RefusedNicknameCase{"EachCharacterOnce", u"😀a😀¥", "「😀」「¥」"},
                    RefusedNicknameCase{"OnlyTheRefusedOnesAmongSavedAsOthers", u"〜¥", "\n「¥」\n"},
                    RefusedNicknameCase{"LoneSurrogate", u"ok\xDC00", "U+DC00"},
                    RefusedNicknameCase{"TagCharacter", u"sora\U000E0001", "U+E0001"},
                    // What the ranking server would refuse: more than 32 characters, or a
                    // control character.
                    RefusedNicknameCase{"ThirtyThreeCharacters", u"そらとぶねこのなまえはとてもながいのでさんじゅうにもじをこえますね",
                                        "ニックネームは32文字までです（今は33文字です）"},
                    RefusedNicknameCase{"Tab", u"so\tra", "ニックネームに制御文字（U+0009）は使えません"},
                    RefusedNicknameCase{"Delete", u"sora\x7F", "U+007F"}),
    caseName);

struct RankingServerCase
{
    const char *name;
    const char *before; // the file's line, if any
    const char *typed;  // what the player leaves in the box
    const char *line;   // the file's line after OK, if any
    const char *used;   // the address the game then reports to
};

class SettingsDialogRankingServer : public SettingsDialogTest, public testing::WithParamInterface<RankingServerCase>
{
};

// The box shows the file's address and OK writes what the player typed, without the
// blanks around it; an empty box is the default.
TEST_P(SettingsDialogRankingServer, IsWrittenAndReadBack)
{
    const RankingServerCase &c = GetParam();
    folder.write(kIni, QByteArray("[Setting]\r\nusername=guest\r\n") + c.before);
    MessageBoxAnswerer answerer;
    open();
    const QByteArray before = c.before;
    EXPECT_EQ(rankingServer()->text(), QString::fromLatin1(before.mid(before.indexOf('=') + 1).trimmed()));
    typeInto(rankingServer(), QString::fromUtf8(c.typed));
    clickOk();
    EXPECT_TRUE(answerer.seen.isEmpty());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Settings::rankingServer(g), QString::fromUtf8(c.used));
    QByteArray lines;
    for (const QByteArray &line : file().split('\n')) {
        if (line.startsWith("RankingServer"))
            lines += line;
    }
    EXPECT_EQ(lines, QByteArray(c.line));

    // The next showing reads it back.
    open();
    EXPECT_EQ(rankingServer()->text(), QString::fromUtf8(c.typed).trimmed());
    EXPECT_EQ(Settings::rankingServer(g), QString::fromUtf8(c.used));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsDialogRankingServer,
    testing::Values(RankingServerCase{"DefaultStaysUnwritten", "", "", "", "http://localhost:8765"},
                    RankingServerCase{"NewAddress", "", " http://school.example:8765/ ",
                                      "RankingServer=http://school.example:8765/\r", "http://school.example:8765"},
                    RankingServerCase{"ChangedAddress", "RankingServer=http://old.example\r\n", "https://new.example",
                                      "RankingServer=https://new.example\r", "https://new.example"},
                    RankingServerCase{"ClearedForTheDefault", "RankingServer=http://old.example\r\n", "",
                                      "RankingServer=\r", "http://localhost:8765"}),
    caseName);

// An address the game could not report to is refused before anything is taken or
// written, as a nickname is: the message names it, and the dialog stays open with the
// address selected.
TEST_F(SettingsDialogTest, BadRankingServerIsRefusedAndTheDialogStaysOpen)
{
    for (const char *typed : {"ranking.example.org:8765", "ftp://ranking.example.org", "http://"}) {
        SCOPED_TRACE(typed);
        MessageBoxAnswerer answerer;
        open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        button("ZiOpt_1")->click();
        typeInto(rankingServer(), QString::fromUtf8(typed));
        clickOk();

        ASSERT_EQ(answerer.seen.size(), 1);
        const MessageSeen &box = answerer.seen.front();
        EXPECT_EQ(box.title, QStringLiteral("Sorakey"));
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("ランキングサーバーのアドレスが正しくありません。\n")
                                        + QString::fromUtf8(typed) + QLatin1Char('\n')))
            << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QStringLiteral("http://localhost:8765")));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->focusWidget(), rankingServer());
        EXPECT_EQ(rankingServer()->selectedText(), QString::fromUtf8(typed));
        EXPECT_FALSE(folder.exists(kIni));
        EXPECT_EQ(g.intZi, 0);
        EXPECT_EQ(Settings::rankingServer(g), QStringLiteral("http://localhost:8765"));
    }

    MessageBoxAnswerer answerer;
    typeInto(rankingServer(), QStringLiteral("http://ranking.example.org:8765"));
    clickOk();
    EXPECT_TRUE(answerer.seen.isEmpty());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(g.intZi, 1);
    EXPECT_EQ(Settings::rankingServer(g), QStringLiteral("http://ranking.example.org:8765"));
}

// The field stands under the spelling choices, which keep their places: the dialog is
// only taller.
TEST_F(SettingsDialogTest, RankingServerFieldStandsUnderTheSpellingChoices)
{
    open();
    const QWidget *label = child<QWidget>(QStringLiteral("RankingServerLabel"));
    const QWidget *box = rankingServer();
    for (const char *frame : {"Frame9", "Frame8"}) {
        const QWidget *above = child<QWidget>(QLatin1String(frame));
        EXPECT_LE(above->geometry().bottom(), box->y()) << frame;
        EXPECT_LE(above->geometry().bottom(), label->y()) << frame;
    }
    EXPECT_EQ(child<QWidget>(QStringLiteral("Frame9"))->geometry(), Twips::rect(120, 6120, 2775, 1215, dialog.get()));
    EXPECT_EQ(child<QWidget>(QStringLiteral("Frame8"))->geometry(), Twips::rect(3000, 5760, 2775, 1575, dialog.get()));
    EXPECT_EQ(dialog->width(), Twips::toPixels(7500, dialog.get()));
    EXPECT_LE(label->geometry().right(), box->x());
    EXPECT_TRUE(dialog->rect().contains(box->geometry()));
}

struct ImeSpellingsCase
{
    const char *name;
    const char *line;  // the file's line before the dialog opens, if any
    qint16 before;     // the switch before the load
    bool shown;        // whether the box is checked
    bool click;        // whether the player clicks it
    const char *after; // the file's line after OK, if any
    qint16 taken;      // the switch after OK
};

class SettingsDialogImeSpellings : public SettingsDialogTest, public testing::WithParamInterface<ImeSpellingsCase>
{
};

// The box shows the switch and OK takes and writes it with the other settings; a file
// that leaves it off stays without the key.
TEST_P(SettingsDialogImeSpellings, ShowsTheSwitchAndOkWritesIt)
{
    const ImeSpellingsCase &c = GetParam();
    folder.write(kIni, kDefaultFile + c.line);
    g.imeSpellings = c.before;
    MessageBoxAnswerer answerer;
    open();
    QAbstractButton *box = button("ImeSpellingsChk");
    EXPECT_EQ(box->isChecked(), c.shown);
    if (c.click)
        box->click();
    clickOk();
    EXPECT_TRUE(answerer.seen.isEmpty());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(g.imeSpellings, c.taken);
    EXPECT_EQ(file(), kDefaultFile + c.after);

    // The next showing reads it back.
    Globals nextStart;
    nextStart.strIniPath = g.strIniPath;
    Settings::load(nextStart);
    SettingsDialog reloaded(nextStart);
    EXPECT_EQ(nextStart.imeSpellings, c.taken);
    EXPECT_EQ(reloaded.findChild<QAbstractButton *>(QStringLiteral("ImeSpellingsChk"))->isChecked(), c.taken == 1);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsDialogImeSpellings,
    testing::Values(ImeSpellingsCase{"MissingIsClearAndStaysUnwritten", "", 1, false, false, "", 0},
                    ImeSpellingsCase{"MissingCheckedIsWritten", "", 0, false, true, "ImeSpellings=1\r\n", 1},
                    ImeSpellingsCase{"OnIsChecked", "ImeSpellings=1\r\n", 0, true, false, "ImeSpellings=1\r\n", 1},
                    ImeSpellingsCase{"OnClearedIsWrittenOff", "ImeSpellings=1\r\n", 0, true, true,
                                     "ImeSpellings=0\r\n", 0},
                    // A value the load cannot read keeps the run's switch, which OK writes.
                    ImeSpellingsCase{"UnreadableKeepsTheRunsSwitch", "ImeSpellings=yes\r\n", 1, true, false,
                                     "ImeSpellings=1\r\n", 1}),
    caseName);

// The switches that are on unless the file turns them off, each a check box under the
// one before it.
struct DefaultOnSwitch
{
    const char *name;
    const char *key;
    const char *box;
    const char16_t *caption;
    const char *boxAbove;
    qint16 Globals::*field;
};

const DefaultOnSwitch kDefaultOnSwitches[] = {
    {"PlayInfo", "PlayInfo", "PlayInfoChk", u"プレイ中に情報を表示する", "ImeSpellingsChk", &Globals::playInfo},
    {"KanaLine", "KanaLine", "KanaLineChk", u"かなの読みを表示する", "PlayInfoChk", &Globals::kanaLine},
    {"Ghost", "Ghost", "GhostChk", u"ゴーストを表示する", "KanaLineChk", &Globals::ghost},
};

struct DefaultOnCase
{
    const char *name;
    const char *before; // the key's value in the file before the dialog opens; nullptr for none
    bool shown;         // whether the box is checked
    bool click;         // whether the player clicks it
    const char *after;  // the key's value in the file after OK; nullptr for none
    qint16 taken;       // the switch after OK
};

class SettingsDialogDefaultOnSwitch
    : public SettingsDialogTest,
      public testing::WithParamInterface<std::tuple<DefaultOnSwitch, DefaultOnCase>>
{
};

// The box stands under the one before it: checked by default, and a file that leaves
// the switch on stays without the key. OK writes no other switch's key.
TEST_P(SettingsDialogDefaultOnSwitch, ShowsTheSwitchAndOkWritesIt)
{
    const auto &[item, c] = GetParam();
    const auto line = [&item](const char *value) {
        return value ? QByteArray(item.key) + '=' + value + "\r\n" : QByteArray();
    };
    folder.write(kIni, kDefaultFile + line(c.before));
    MessageBoxAnswerer answerer;
    open();
    QAbstractButton *box = button(item.box);
    EXPECT_EQ(box->text(), QString::fromUtf16(item.caption));
    EXPECT_GT(box->y(), button(item.boxAbove)->geometry().bottom());
    EXPECT_TRUE(dialog->rect().contains(box->geometry()));
    EXPECT_EQ(box->isChecked(), c.shown);
    if (c.click)
        box->click();
    clickOk();
    EXPECT_TRUE(answerer.seen.isEmpty());
    EXPECT_EQ(g.*item.field, c.taken);
    EXPECT_EQ(file(), kDefaultFile + line(c.after));

    Globals nextStart;
    nextStart.strIniPath = g.strIniPath;
    Settings::load(nextStart);
    for (const DefaultOnSwitch &other : kDefaultOnSwitches)
        EXPECT_EQ(nextStart.*other.field, other.field == item.field ? c.taken : 1) << other.key;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsDialogDefaultOnSwitch,
    testing::Combine(testing::ValuesIn(kDefaultOnSwitches),
                     testing::Values(DefaultOnCase{"MissingIsCheckedAndStaysUnwritten", nullptr, true, false, nullptr, 1},
                                     DefaultOnCase{"MissingClearedIsWrittenOff", nullptr, true, true, "0", 0},
                                     DefaultOnCase{"OffIsClear", "0", false, false, "0", 0},
                                     DefaultOnCase{"OffCheckedIsWrittenOn", "0", false, true, "1", 1})),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name) + '_' + std::get<1>(info.param).name;
    });

// The box says what it does, and stands under the ranking server's field at the left
// margin of the frames, inside the dialog, which is only taller; the controls above it
// keep their places.
TEST_F(SettingsDialogTest, ImeSpellingsBoxStandsUnderTheRankingServerField)
{
    open();
    const QAbstractButton *box = button("ImeSpellingsChk");
    EXPECT_EQ(box->text(), QStringLiteral("IMEと同じつづりも受け付ける"));
    EXPECT_FALSE(box->toolTip().isEmpty());
    EXPECT_EQ(box->parentWidget(), dialog.get());

    const QWidget *field = rankingServer();
    const QWidget *label = child<QWidget>(QStringLiteral("RankingServerLabel"));
    EXPECT_LE(field->geometry().bottom(), box->y());
    EXPECT_LE(label->geometry().bottom(), box->y());
    EXPECT_EQ(box->x(), child<QWidget>(QStringLiteral("Frame9"))->x());
    EXPECT_TRUE(dialog->rect().contains(box->geometry()));
    EXPECT_EQ(dialog->width(), Twips::toPixels(7500, dialog.get()));

    const std::pair<const char *, QRect> places[] = {
        {"Frame10", Twips::rect(120, 120, 5655, 1935, dialog.get())},
        {"Command1", Twips::rect(5880, 480, 1455, 495, dialog.get())},
        {"Command2", Twips::rect(5880, 1080, 1455, 495, dialog.get())},
        {"Frame1", Twips::rect(120, 2160, 1335, 1215, dialog.get())},
        {"InputViewChk", Twips::rect(3000, 3480, 3855, 495, dialog.get())},
        {"Frame9", Twips::rect(120, 6120, 2775, 1215, dialog.get())},
        {"Frame8", Twips::rect(3000, 5760, 2775, 1575, dialog.get())},
    };
    for (const auto &[name, place] : places)
        EXPECT_EQ(child<QWidget>(QLatin1String(name))->geometry(), place) << name;
}

// Saving into a folder that cannot be made (its name is taken by a file): the player is
// told, and the new settings hold for this run.
TEST_F(SettingsDialogTest, UnwritableFileIsReportedAndTheSettingsStayInForce)
{
    folder.write(QStringLiteral("afile"), "not a folder");
    g.strIniPath = folder.file(QStringLiteral("afile/setting.ini"));
    MessageBoxAnswerer answerer;
    open();
    button("ZyaOpt_2")->click();
    button("NetRankingChk")->click();
    typeNickname(QStringLiteral("そら"));
    clickOk();

    ASSERT_EQ(answerer.seen.size(), 1);
    const MessageSeen &box = answerer.seen.front();
    EXPECT_EQ(box.title, QStringLiteral("Sorakey"));
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    EXPECT_EQ(box.text, QStringLiteral("設定を保存できませんでした。\n") + g.strIniPath
                            + QStringLiteral("\nこの設定は、ゲームを終了するまで有効です。"));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(g.intZya, 2);
    EXPECT_EQ(g.intNetRanking, 0);
    EXPECT_EQ(g.strUserName, QStringLiteral("そら"));
    EXPECT_EQ(folder.read(QStringLiteral("afile")), "not a folder");
}

struct PasteCase
{
    const char *name;
    const char *before;
    int cursor;
    const char *pasted;
    const char *after;
};

class SettingsDialogPaste : public SettingsDialogTest, public testing::WithParamInterface<PasteCase>
{
};

// The nickname box holds one line: of a paste of several lines it keeps the first.
TEST_P(SettingsDialogPaste, KeepsTheFirstLine)
{
    const PasteCase &c = GetParam();
    open();
    QLineEdit *edit = nickname();
    edit->setText(QString::fromUtf8(c.before));
    edit->setCursorPosition(c.cursor);
    QGuiApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QString::fromUtf8(c.after));
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingsDialogPaste,
                         testing::Values(PasteCase{"OneLine", "", 0, "sora", "sora"},
                                         PasteCase{"LineFeeds", "", 0, "sora\nyuta\n", "sora"},
                                         PasteCase{"CarriageReturns", "", 0, "sora\r\nyuta", "sora"},
                                         PasteCase{"IntoTheMiddle", "ab", 1, "そら\r\nゆうた", "aそらb"},
                                         PasteCase{"BreakFirst", "ab", 2, "\nsora", "ab"}),
                         caseName);

// Tab goes through the controls top to bottom, left to right, and into each group of
// options at the one selected.
TEST_F(SettingsDialogTest, TabGoesInReadingOrder)
{
    folder.write(kIni, "[Setting]\r\nzi=1\r\nzya=2\r\n");
    open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    QStringList visited;
    for (int i = 0; i < 20; ++i) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        visited.append(focus->objectName());
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    EXPECT_EQ(visited, (QStringList{QStringLiteral("NetRankingChk"), QStringLiteral("Text1"), QStringLiteral("Command1"),
                                    QStringLiteral("Command2"), QStringLiteral("ZiOpt_1"), QStringLiteral("TiOpt_0"),
                                    QStringLiteral("TuOpt_0"), QStringLiteral("SiOpt_0"), QStringLiteral("FuOpt_0"),
                                    QStringLiteral("InputViewChk"), QStringLiteral("SyaOpt_0"), QStringLiteral("ZyaOpt_2"),
                                    QStringLiteral("LaOpt_0"), QStringLiteral("TyaOpt_0"),
                                    QStringLiteral("RankingServerEdit"), QStringLiteral("ImeSpellingsChk"),
                                    QStringLiteral("PlayInfoChk"), QStringLiteral("KanaLineChk"),
                                    QStringLiteral("GhostChk"), QStringLiteral("NetRankingChk")}));
}

// Every caption is seen whole: each control is as large as its text needs, lies inside
// its frame, and the nickname box leaves its label uncovered.
TEST_F(SettingsDialogTest, CaptionsAreSeenWhole)
{
    open();
    int captions = 0;
    for (QWidget *control : dialog->findChildren<QWidget *>()) {
        const std::string name = control->objectName().toStdString();
        // A frame's hint is what its caption needs.
        const QSize needed = qobject_cast<QGroupBox *>(control) ? control->minimumSizeHint() : control->sizeHint();
        if (qobject_cast<QGroupBox *>(control) || qobject_cast<QLabel *>(control)
            || qobject_cast<QAbstractButton *>(control)) {
            ++captions;
            EXPECT_LE(needed.width(), control->width()) << name;
            EXPECT_LE(needed.height(), control->height()) << name;
        }
        EXPECT_TRUE(control->parentWidget()->rect().contains(control->geometry())) << name;
    }
    // 4 labels, 6 check boxes, 2 buttons, 10 frames and their 20 options.
    EXPECT_EQ(captions, 42);

    const QLabel *label = child<QLabel>(QStringLiteral("Label1"));
    const QWidget *box = nickname();
    EXPECT_LE(label->x() + label->fontMetrics().horizontalAdvance(label->text()), box->x());
}

} // namespace
