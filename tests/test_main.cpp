#include "OffscreenScreens.h"

#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Headless, on one screen of 1920 x 1080, so that windows keep the places the tests give them.
    QTemporaryFile screens;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        const QByteArray withScreen = offscreenPlatformWithScreens(screens, {QRect(0, 0, 1920, 1080)});
        qputenv("QT_QPA_PLATFORM", withScreen.isEmpty() ? QByteArray("offscreen") : withScreen);
    }
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
