#include "QtPrinters.h"
#include "SimFixture.h"
#include "gui/PanelShape.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

// The meter worked from the keyboard alone, over loopback TCP: the power key, a function key and a
// logging run.

namespace {

class KeyboardLive : public FormWithSimulator<> {
protected:
    PanelShape *key(const char *name) const { return form->findChild<PanelShape *>(name); }

    bool traceHas(const QString &line, int ms = 4000)
    {
        return QTest::qWaitFor([&] { return sim->trace().lines().contains(line); }, ms);
    }

    // Tab until the key has the focus; false if a round does not reach it.
    static bool tabTo(PanelShape *target)
    {
        for (int i = 0; i < 40 && !target->hasFocus(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return target->hasFocus();
    }
};

} // namespace

TEST_F(KeyboardLive, ConnectChooseAFunctionAndLogWithKeysOnly)
{
    useSimulator(false);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == form.get(); }, 2000));

    // The power key is the first in the Tab order.
    ASSERT_TRUE(tabTo(key("PowerButton")));
    QTest::keyClick(key("PowerButton"), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return key("OhmsButton")->isEnabled(); }, 5000));

    ASSERT_TRUE(tabTo(key("OhmsButton")));
    QTest::keyClick(key("OhmsButton"), Qt::Key_Return);
    EXPECT_TRUE(traceHas("OHMS;*OPC?"));

    // A run, started and stopped by the Logging menu's shortcut, once the meter reads ohms (a run
    // started before would log in the units locked then, and its ohm readings as "--").
    const QLabel *units = form->findChild<QLabel *>("UnitsLabel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return units->text().contains("OHM"); }, 5000)) << units->text().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->findChild<QAction *>("LoggingRunStopMenu")->isEnabled(); }, 5000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(key("RunStopButton")->fill(), 0x6600FF00u);
    const QLabel *status = form->findChild<QLabel *>("Status");
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->text().startsWith("Logged "); }, 5000)) << status->text().toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(key("RunStopButton")->fill(), 0x00000000u);
    EXPECT_TRUE(form->findChild<QAction *>("LoggingClearMenu")->isEnabled()); // the log holds the run's readings
}
