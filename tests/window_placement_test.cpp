#include "QtPrinters.h"
#include "gui/ControlForm.h"
#include "gui/GraphForm.h"
#include "gui/LoggerForm.h"
#include "gui/LoggerSettingsForm.h"
#include "gui/PanelShape.h"
#include "gui/SettingsForm.h"
#include "gui/WindowPlacement.h"
#include "settings/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// Every window opens wholly on the available area of the screen it is on: from stored places, from
// the default places and from the double-click that brings a log window back, on screens smaller
// than the windows' places (this program runs at the scale factors 1 and 2).

namespace {

QRect area(int screen)
{
    return QGuiApplication::screens().at(screen)->availableGeometry();
}

// The program as app/main.cpp builds it, from a settings file.
class PlacedWindows : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath("K472_settings.xml");
    std::unique_ptr<TControlForm> form;
    std::unique_ptr<TSettingsForm> settings;
    std::unique_ptr<TLoggerForm> logger;
    std::unique_ptr<TGraphForm> graph;
    std::unique_ptr<TLoggerSettingsForm> loggerSettings;

    // The settings file of a run on a larger screen: the main window's corner and the log windows'
    // places (a place of zero size is not stored).
    void start(QPoint main, const WindowPlace &loggerPlace = {}, const WindowPlace &graphPlace = {})
    {
        SettingsValues v;
        v.connection = {Serial, "/dev/ttyS0", "127.0.0.1", 9221};
        v.logInterval = 1000;
        v.mainLeft = main.x();
        v.mainTop = main.y();
        v.logger = loggerPlace;
        v.graph = graphPlace;
        ASSERT_EQ(saveSettings(path, v, QDateTime::currentDateTime()), "");
        form = std::make_unique<TControlForm>(ControlFormOptions{path, false, desktopExtent()});
        settings = std::make_unique<TSettingsForm>();
        logger = std::make_unique<TLoggerForm>(form->loggerPlace());
        graph = std::make_unique<TGraphForm>(form->graphPlace());
        loggerSettings = std::make_unique<TLoggerSettingsForm>();
        form->attachWindows(settings.get(), logger.get(), graph.get(), loggerSettings.get());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    void TearDown() override
    {
        loggerSettings.reset();
        graph.reset();
        logger.reset();
        settings.reset();
        form.reset();
    }

    void trigger(const char *action) { form->findChild<QAction *>(action)->trigger(); }
    PanelShape *key(const char *name) { return form->findChild<PanelShape *>(name); }

    // Shown, and its frame wholly inside the available area of a screen (any, or the one given).
    static testing::AssertionResult wholyOn(const QWidget *window, int screen = -1)
    {
        if (!window->isVisible())
            return testing::AssertionFailure() << window->objectName().toStdString() << " is not shown";
        const QRect frame = window->frameGeometry();
        for (int i = 0; i < QGuiApplication::screens().size(); ++i)
            if ((screen < 0 || screen == i) && area(i).contains(frame))
                return testing::AssertionSuccess();
        return testing::AssertionFailure() << window->objectName().toStdString() << " at " << testing::PrintToString(frame)
                                           << " is not wholly on " << (screen < 0 ? "a screen" : "screen " + std::to_string(screen));
    }
};

} // namespace

TEST_F(PlacedWindows, PlacesStoredOnALargerScreen)
{
    start({1700, 1000}, {1800, 900, 500, 400, true}, {100, 950, 1800, 700, true});
    EXPECT_TRUE(wholyOn(form.get()));
    trigger("LoggingShowLogMenu");
    EXPECT_TRUE(wholyOn(logger.get()));
    trigger("LoggingShowGraphMenu");
    EXPECT_TRUE(wholyOn(graph.get()));
}

TEST_F(PlacedWindows, AWindowLargerThanTheScreenIsShrunkToFit)
{
    start({0, 0}, {}, {50, 60, 3000, 2000, true});
    trigger("LoggingShowGraphMenu");
    EXPECT_TRUE(wholyOn(graph.get()));
    // Kept near its place, it reaches the screen's lower right corner.
    const QScreen *screen = QGuiApplication::screenAt(graph->frameGeometry().center());
    ASSERT_TRUE(screen);
    EXPECT_EQ(graph->frameGeometry().bottomRight(), screen->availableGeometry().bottomRight());
    EXPECT_LT(graph->frameGeometry().topLeft().manhattanLength(), 200);
}

TEST_F(PlacedWindows, DefaultPlacesBesideAndBelowTheMainWindow)
{
    start({300, 200});
    trigger("LoggingShowLogMenu");
    EXPECT_TRUE(wholyOn(logger.get()));
    trigger("LoggingShowGraphMenu");
    EXPECT_TRUE(wholyOn(graph.get()));
    EXPECT_EQ(form->pos(), QPoint(300, 200)); // it fits where it was
}

TEST_F(PlacedWindows, ALogWindowBesideTheMainWindowIsNarrowedRatherThanMovedOverIt)
{
    start({0, 100});
    emit key("ShowListButton")->doubleClicked(); // 440 wide beside it: more than there is room for
    EXPECT_TRUE(wholyOn(logger.get(), 0));
    EXPECT_EQ(logger->x(), form->x() + form->width());
    EXPECT_LT(logger->width(), 440);
}

TEST_F(PlacedWindows, DoubleClickBringsTheLogWindowsBackOnTheScreen)
{
    start({300, 250}, {10, 10, 300, 200, true}, {10, 10, 300, 200, true});
    for (const char *name : {"ShowListButton", "ShowGraphButton"})
        emit key(name)->doubleClicked();
    EXPECT_TRUE(wholyOn(logger.get()));
    EXPECT_EQ(logger->width(), 440);
    EXPECT_TRUE(wholyOn(graph.get()));

    // Again with both windows already shown, the main window in the first screen's lower right corner.
    form->move(area(0).right() - form->frameGeometry().width(), area(0).bottom() - form->frameGeometry().height());
    EXPECT_TRUE(wholyOn(form.get(), 0));
    for (const char *name : {"ShowListButton", "ShowGraphButton"})
        emit key(name)->doubleClicked();
    EXPECT_TRUE(wholyOn(logger.get()));
    EXPECT_TRUE(wholyOn(graph.get()));
}

TEST_F(PlacedWindows, DialogsAndStatisticsOpenOnTheScreen)
{
    start({2000, 2000});
    trigger("SettingsMenu");
    EXPECT_TRUE(wholyOn(settings.get()));
    trigger("LoggingSettingsMenu");
    EXPECT_TRUE(wholyOn(loggerSettings.get()));
    trigger("LoggingStatisticsMenu");
    QWidget *statistics = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == "LogStatisticsForm")
            statistics = window;
    ASSERT_TRUE(statistics);
    EXPECT_TRUE(wholyOn(statistics));
}

TEST_F(PlacedWindows, WindowsOnTheSecondScreenStayThere)
{
    const QRect second = area(1);
    start(second.topLeft() + QPoint(50, 40));
    EXPECT_TRUE(wholyOn(form.get(), 1));
    trigger("LoggingShowGraphMenu");
    EXPECT_TRUE(wholyOn(graph.get(), 1));
}
