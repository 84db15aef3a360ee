#include "splashscreen.h"

#include "common/version.h"
#include "platform/fonts.h"
#include "platform/twips.h"
#include "screenparts.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>

SplashScreen::SplashScreen(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(Twips::toPixels(7665, this), Twips::toPixels(4545, this));
    QFont font(Fonts::kProportionalGothic);
    font.setPointSizeF(9);
    setFont(font);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);

    auto *frame = new QFrame(this);
    m_frame = frame;
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setGeometry(Twips::rect(120, 120, 7425, 4290, this));
    frame->installEventFilter(this);

    // Positions inside the frame.
    ScreenParts::label(frame, "Label2", QStringLiteral("ネットランキング対応タイピング練習ソフト"),
              Twips::rect(120, 120, 7185, 300, this));
    ScreenParts::picture(frame, "Image1", QStringLiteral(":/artwork/logo.svg"), Twips::rect(120, 480, 7185, 885, this));
    // The version stands in the column right of the picture, on two lines; the picture
    // keeps clear of it.
    ScreenParts::picture(frame, "Image3", QStringLiteral(":/artwork/splash.svg"), Twips::rect(2040, 1440, 4110, 2715, this));
    QLabel *version = ScreenParts::label(frame, "lblVersion", Version::splashText(), Twips::rect(6240, 1440, 1065, 700, this));
    QFont versionFont(Fonts::kProportionalGothic);
    versionFont.setPointSizeF(12);
    versionFont.setBold(true);
    version->setFont(versionFont);
    version->setWordWrap(true);
    version->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ScreenParts::label(frame, "Label1", QStringLiteral("ただ今、起動中です・・・"), Twips::rect(120, 3840, 2400, 300, this));

    // The pictures and labels take no clicks of their own, but a click on them must not
    // reach the frame either.
    for (QWidget *child : frame->findChildren<QWidget *>())
        child->installEventFilter(this);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void SplashScreen::keyPressEvent(QKeyEvent *event)
{
    // Keys that type a character (letters, digits, Space, Enter, Escape, Backspace)
    // close the splash; arrows, function keys and Shift alone do not.
    if (!event->text().isEmpty())
        close();
    else
        QWidget::keyPressEvent(event);
}

bool SplashScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == m_frame) {
            close();
            return true;
        }
        return true; // on a picture or a label: nothing happens
    }
    return QWidget::eventFilter(watched, event);
}
