/*
 * Builds the fixed-size about dialog: pictures, labels, a double separator line and two buttons,
 * each placed by a position or rectangle in twips that is converted to pixels for this dialog. The
 * helpers create every part as a child of the dialog, so the dialog owns and deletes them. OK
 * accepts the dialog, and the other button opens the address given to the constructor.
 */
#include "aboutscreen.h"

#include "common/version.h"
#include "platform/fonts.h"
#include "platform/openurl.h"
#include "platform/twips.h"
#include "screenparts.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

const QString AboutScreen::kCaption = QStringLiteral("Sorakeyのﾊﾞｰｼﾞｮﾝ情報");

namespace {

// A label of its own width at a position in twips.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, QPoint twips)
{
    // The label starts with an empty rectangle; only its position comes from twips, and adjustSize
    // then gives it the width and height of its own text.
    QLabel *label = ScreenParts::label(parent, name, text, QRect());
    label->move(Twips::toPixels(twips.x(), parent), Twips::toPixels(twips.y(), parent));
    label->adjustSize();
    return label;
}

// Called twice, at 2400 and 2460 twips, so that the two sunken lines, 60 twips apart, read as one
// double rule.
void addSeparator(QWidget *parent, int topTwips)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(Twips::rect(120, topTwips, 6255, 30, parent));
}

// The geometry is already in pixels: callers convert it with Twips::rect first.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, QRect geometry)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    return button;
}

} // namespace

// The flags ask for a title bar and a close button, and for a fixed size on Windows, which
// setFixedSize below also keeps.
AboutScreen::AboutScreen(const QString &homePage, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("About"));
    setWindowTitle(kCaption);
    setFixedSize(Twips::toPixels(6495, this), Twips::toPixels(3870, this));
    QFont font(Fonts::kProportionalGothic);
    font.setPointSizeF(9);
    setFont(font);

    ScreenParts::picture(this, "picIcon", QStringLiteral(":/artwork/icon.svg"), Twips::rect(360, 360, 540, 540, this));
    ScreenParts::picture(this, "Image1", QStringLiteral(":/artwork/logo.svg"), Twips::rect(1080, 240, 5010, 615, this));
    ScreenParts::picture(this, "Image2", QStringLiteral(":/artwork/credit.svg"), Twips::rect(3480, 960, 2280, 345, this));
    makeLabel(this, "lblVersion", Version::aboutText(), {360, 1440});
    makeLabel(this, "lblDescription", QStringLiteral("ネットランキングに対応したタイピング練習ソフト"), {600, 1800});
    addSeparator(this, 2400);
    addSeparator(this, 2460);
    makeLabel(this, "lblDisclaimer",
              QStringLiteral("コメント：さまざまなソフトを公開しているので、是非、ホームページをご覧ください。"),
              {120, 2880});

    // OK comes first in the tab order and is the default button.
    QPushButton *ok = makeButton(this, "cmdOK", QStringLiteral("OK"), Twips::rect(3480, 3360, 1380, 345, this));
    QPushButton *homePageButton =
        makeButton(this, "Command1", QStringLiteral("HPを見に行く"), Twips::rect(1680, 3360, 1380, 345, this));
    ok->setDefault(true);
    ok->setFocus();
    setTabOrder(ok, homePageButton);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // The lambda captures homePage by value, so the address is still there when the button is
    // clicked after the constructor has returned.
    connect(homePageButton, &QPushButton::clicked, this, [homePage] { OpenURL(homePage); });
}
