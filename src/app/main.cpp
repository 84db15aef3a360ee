#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorakey"));

    // The menu's window; its buttons come with the menu screen.
    QWidget menu;
    menu.setWindowTitle(QStringLiteral("Sorakey Menu"));
    menu.resize(640, 480);
    menu.show();

    return app.exec();
}
