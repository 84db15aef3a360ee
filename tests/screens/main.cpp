#include "platform/fonts.h"
#include "platform/translations.h"

#include <QApplication>

#include <gtest/gtest.h>

// The screen tests need an application object; they run on the offscreen platform
// (with its options, such as a screen of a given size, when the environment gives them).
int main(int argc, char *argv[])
{
    if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("offscreen")))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Fonts::installSubstitutes();
    if (!Translations::installJapanese(app))
        qWarning("Qt's Japanese translations were not found");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
