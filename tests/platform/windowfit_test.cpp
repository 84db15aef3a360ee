#include "platform/windowfit.h"
#include "settings/settingsdialog.h"
#include "tempfolder.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A window of fixed size and places, as the screens are made: taller than the screen by
// half, with a field at its very bottom.
class TallWindow : public QDialog
{
public:
    TallWindow()
    {
        const QRect available = screen()->availableGeometry();
        setFixedSize(300, available.height() * 3 / 2);
        top = new QPushButton(QStringLiteral("top"), this);
        top->setGeometry(10, 10, 100, 30);
        hiddenButton = new QPushButton(QStringLiteral("hidden"), this);
        hiddenButton->setGeometry(10, 50, 100, 30);
        hiddenButton->hide();
        bottom = new QLineEdit(this);
        bottom->setObjectName(QStringLiteral("Bottom"));
        bottom->setGeometry(10, height() - 40, 200, 30);
    }

    QPushButton *top;
    QPushButton *hiddenButton;
    QLineEdit *bottom;
};

// Inside the available geometry of its screen, frame and all.
void expectOnItsScreen(QWidget *window)
{
    const QRect available = window->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window->frameGeometry()))
        << window->frameGeometry().width() << "x" << window->frameGeometry().height() << " on " << available.width()
        << "x" << available.height();
}

// Whether the widget can be seen whole in its window.
bool inSight(QWidget *widget)
{
    const QRect inWindow(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    return widget->window()->rect().contains(inWindow);
}

TEST(WindowFit, TooLargeWindowFitsAndItsControlsScrollIntoSight)
{
    TallWindow window;
    WindowFit::fitToScreen(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    expectOnItsScreen(&window);

    EXPECT_EQ(window.findChild<QLineEdit *>(QStringLiteral("Bottom")), window.bottom);
    EXPECT_TRUE(window.top->isVisible());
    EXPECT_FALSE(window.hiddenButton->isVisible());
    EXPECT_TRUE(inSight(window.top));
    EXPECT_FALSE(inSight(window.bottom));
    // Tab reaches the field at the bottom, and the window shows it.
    window.top->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(window.bottom->hasFocus());
    EXPECT_TRUE(inSight(window.bottom));
}

TEST(WindowFit, WindowThatFitsIsLeftAsItIs)
{
    QDialog window;
    window.setFixedSize(200, 100);
    auto *button = new QPushButton(&window);
    WindowFit::fitToScreen(&window);
    EXPECT_EQ(window.size(), QSize(200, 100));
    EXPECT_EQ(button->parent(), &window);
}

// The settings dialog is made for a 96-dpi screen of 640 x 480 and more; at scale factor 2
// on a screen of 1280 x 1024 it is taller than the screen (the tests also run there).
TEST(WindowFit, SettingsDialogFitsItsScreenWithEveryFieldInReach)
{
    TempFolder folder;
    Globals g;
    g.strIniPath = folder.file(QStringLiteral("setting.ini"));
    SettingsDialog dialog(g);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    expectOnItsScreen(&dialog);
    for (QPushButton *button : dialog.findChildren<QPushButton *>())
        EXPECT_TRUE(inSight(button)) << button->text().toStdString();
    // Tab goes round the dialog: every text field is in sight while it has the focus.
    const QList<QLineEdit *> fields = dialog.findChildren<QLineEdit *>();
    QList<QLineEdit *> seen;
    dialog.activateWindow();
    for (int i = 0; i < 40 && seen.size() < fields.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key_Tab);
        auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        if (field && !seen.contains(field)) {
            seen.append(field);
            EXPECT_TRUE(inSight(field)) << field->objectName().toStdString();
        }
    }
    EXPECT_EQ(seen.size(), fields.size());
}

} // namespace
