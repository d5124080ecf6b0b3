#include "OffscreenScreens.h"

#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

// Windows on small screens: headless, two screens side by side of 1024 x 640 and 800 x 600 at the
// scale factor the test runs with (QT_SCALE_FACTOR), so the windows see those sizes whatever it is.
int main(int argc, char **argv)
{
    const int scale = qEnvironmentVariableIntValue("QT_SCALE_FACTOR") > 1 ? qEnvironmentVariableIntValue("QT_SCALE_FACTOR") : 1;
    QTemporaryFile screens;
    const QByteArray platform = offscreenPlatformWithScreens(
        screens, {QRect(0, 0, 1024 * scale, 640 * scale), QRect(1024 * scale, 0, 800 * scale, 600 * scale)});
    if (platform.isEmpty())
        return 1;
    qputenv("QT_QPA_PLATFORM", platform);
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
