/*
 * Drives the main control window and its attached secondary windows through key clicks and
 * accessibility calls. It checks menu mnemonics and shortcuts, Tab order over the panel keys,
 * where the focus goes when keys become unavailable, the focus mark and closing windows by key.
 * Before each test the fixture builds the control form with a settings file in a temporary
 * directory, attaches the settings, logger, graph and logger-settings forms, then shows and
 * activates it. Helpers look up keys and actions by object name and send each key click to the
 * widget that holds focus, as a user's keystroke would reach it. MessageBox's recorded questions
 * are emptied in both SetUp and TearDown so that no test sees another's prompts.
 */
#include "FormParts.h"
#include "QtPrinters.h"
#include "SettingsFiles.h"
#include "gui/ControlForm.h"
#include "gui/FileDialog.h"
#include "gui/GraphForm.h"
#include "gui/LoggerForm.h"
#include "gui/LoggerSettingsForm.h"
#include "gui/MessageBox.h"
#include "gui/PanelShape.h"
#include "gui/SettingsForm.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// The program worked from the keyboard alone: menus, the panel's keys, the secondary windows.

namespace {

class Keyboard : public ::testing::Test {
protected:
    // Members are built in declaration order. dir comes first because form's options take a path
    // inside it, and form precedes loggerForm and graphForm because their constructors take places
    // from it.
    QTemporaryDir dir;
    TControlForm form{ControlFormOptions{dir.filePath("K472_settings.xml"), false, QSize(1920, 1080)}};
    TSettingsForm settingsForm;
    TLoggerForm loggerForm{form.loggerPlace()};
    TGraphForm graphForm{form.graphPlace()};
    TLoggerSettingsForm loggerSettingsForm;

    void SetUp() override
    {
        // Empties any questions left from an earlier test, so a later takeAsked returns only the
        // questions this test caused.
        MessageBox::takeAsked();
        // The menu entries the tests trigger later, such as SettingsMenu and LoggingShowLogMenu,
        // show these attached forms.
        form.attachWindows(&settingsForm, &loggerForm, &graphForm, &loggerSettingsForm);
        form.show();
        // press sends to the active window's focus widget, so the form must be active before any
        // test presses a key.
        activate(&form);
    }

    static void activate(QWidget *window)
    {
        window->activateWindow();
        // Activation is asynchronous, so this waits up to two seconds for the application to
        // report the window active. A failed ASSERT here returns only from this helper, so the
        // calling test carries on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }, 2000));
    }

    void TearDown() override { MessageBox::takeAsked(); }

    // Each lookup searches the form's children by object name, and findChild returns null when no
    // child matches.
    PanelShape *key(const QString &name) const { return form.findChild<PanelShape *>(name); }
    QAction *action(const QString &name) const { return form.findChild<QAction *>(name); }
    QString status() const { return form.findChild<QLabel *>("Status")->text(); }

    // Presses keys on the window that has the keyboard, as the user would.
    static void press(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Uses the focus widget when there is one, otherwise the active window, so the click lands
        // where a real keystroke would.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        QTest::keyClick(target, k, modifiers);
    }

    static void press(const QKeySequence &sequence)
    {
        // Only the sequence's first chord is pressed, which covers the single-chord shortcuts used
        // here.
        const QKeyCombination combination = sequence[0];
        press(combination.key(), combination.keyboardModifiers());
    }

    // The keys Tab visits from the power key, once round.
    QStringList tabRound()
    {
        // Starts from the power key with a Tab focus reason, as if the user had tabbed to it.
        key("PowerButton")->setFocus(Qt::TabFocusReason);
        QStringList visited;
        // At most 40 presses, so a Tab chain that never returns to the power key ends the loop and
        // fails the comparison rather than hanging.
        for (int i = 0; i < 40; ++i) {
            // Each name is recorded before its press, so the power key comes first and is not
            // listed again when Tab wraps back to it.
            visited << QApplication::focusWidget()->objectName();
            press(Qt::Key_Tab);
            if (QApplication::focusWidget() == key("PowerButton"))
                break;
        }
        return visited;
    }

    // A log of three saved readings, read from a file through the File menu.
    void importThreeReadings()
    {
        const QString path = dir.filePath("three.csv");
        // A header row and three data rows, which give the three grid rows the wait below expects.
        ASSERT_TRUE(writeFileBytes(path, utf16File("Data Log;\"x\";Vdc;\r\n1;0;1.5;--\r\n2;1;1.6;--\r\n3;2;1.7;--\r\n")));
        // Sets the name FileDialog gives next, before the Import action is triggered.
        FileDialog::setNextFileName(path);
        action("ImportMenu")->trigger();
        // The import completes asynchronously. This waits for the grid to hold three rows, then
        // for Clear to become enabled; Clear is off while the log is empty.
        ASSERT_TRUE(QTest::qWaitFor([&] { return part<QTableView>(loggerForm, "LogGrid")->model()->rowCount() == 3; }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return action("LoggingClearMenu")->isEnabled(); }, 10000));
    }
};

// The mnemonic of a menu text: the letter after a single "&".
QChar mnemonic(const QString &text)
{
    // Only the first '&' counts. For example, "&File" gives 'f', while "Fil&" and a text with no
    // '&' both give a null QChar.
    const qsizetype at = text.indexOf(QLatin1Char('&'));
    // The letter is lowercased, so the comparisons ignore case.
    return at < 0 || at + 1 >= text.size() ? QChar() : text.at(at + 1).toLower();
}

} // namespace

TEST_F(Keyboard, EveryMenuAndEntryHasItsOwnMnemonic)
{
    // Mnemonics must differ across the menu bar, while entries need only differ within their own
    // menu.
    QList<QChar> menus;
    for (QAction *menuAction : form.menuBar()->actions()) {
        const QChar m = mnemonic(menuAction->text());
        EXPECT_FALSE(m.isNull()) << menuAction->text().toStdString();
        EXPECT_FALSE(menus.contains(m)) << menuAction->text().toStdString();
        menus << m;
        QList<QChar> entries;
        // Every action on the menu bar must carry a menu, because menu() is used without a check.
        for (QAction *entry : menuAction->menu()->actions()) {
            // Separators and hidden entries are skipped because the user cannot choose them.
            if (entry->isSeparator() || !entry->isVisible())
                continue;
            const QChar e = mnemonic(entry->text());
            EXPECT_FALSE(e.isNull()) << entry->text().toStdString();
            EXPECT_FALSE(entries.contains(e)) << entry->text().toStdString();
            entries << e;
        }
    }
    // The whole list is compared, so the bar must hold exactly three menus with these letters, in
    // this order.
    EXPECT_EQ(menus, (QList<QChar>{'f', 'c', 'l'}));
}

TEST_F(Keyboard, StandardShortcutsWhereThePlatformHasOne)
{
    // Takes the platform's bindings for the standard key when it has any, otherwise the common
    // chord alone. For example, a platform with no Quit binding expects exactly {Ctrl+Q}.
    const auto standard = [](QKeySequence::StandardKey k, const QKeySequence &common) {
        const QList<QKeySequence> keys = QKeySequence::keyBindings(k);
        return keys.isEmpty() ? QList<QKeySequence>{common} : keys;
    };
    // shortcuts() is compared whole, so each action must carry every platform binding, not just
    // the first.
    EXPECT_EQ(action("ExportAllMenu")->shortcuts(), standard(QKeySequence::SaveAs, QKeySequence("Ctrl+Shift+S")));
    EXPECT_EQ(action("ImportMenu")->shortcuts(), standard(QKeySequence::Open, QKeySequence("Ctrl+O")));
    EXPECT_EQ(action("ExitMenu")->shortcuts(), standard(QKeySequence::Quit, QKeySequence("Ctrl+Q")));
    // Run/Stop and Clear have no standard key, so their fixed chords are compared through
    // shortcut(), which gives the primary one.
    EXPECT_EQ(action("LoggingRunStopMenu")->shortcut(), QKeySequence("Ctrl+R"));
    EXPECT_EQ(action("LoggingClearMenu")->shortcut(), QKeySequence("Ctrl+Shift+Del"));
}

TEST_F(Keyboard, F10AndAltLetterOpenTheMenus)
{
    QMenu *file = form.findChild<QMenu *>("FileMenu");
    QMenu *logging = form.findChild<QMenu *>("LoggingMenu");
    // F10 must open the File menu, the first one on the bar.
    press(Qt::Key_F10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, 2000));
    // The first Escape closes the open menu, and the second one, sent to the bar itself, leaves
    // menu navigation so that Alt+L starts afresh.
    QTest::keyClick(file, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !file->isVisible(); }, 2000));
    QTest::keyClick(form.menuBar(), Qt::Key_Escape);

    press(Qt::Key_L, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return logging->isVisible(); }, 2000));
    // Its "Log statistics" entry by its letter.
    QTest::keyClick(logging, Qt::Key_A);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget *window : QApplication::topLevelWidgets())
                if (window->objectName() == "LogStatisticsForm" && window->isVisible())
                    return true;
            return false;
        },
        2000));
}

TEST_F(Keyboard, TheExitShortcutClosesTheProgram)
{
    // Presses whatever chord the action holds first, so the test follows the platform binding
    // checked above.
    press(action("ExitMenu")->shortcut());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 2000));
}

TEST_F(Keyboard, TheLoggingEntriesAreTheKeysWithTheirAvailability)
{
    QAction *runStop = action("LoggingRunStopMenu");
    QAction *clear = action("LoggingClearMenu");
    // Disconnected, with an empty log: neither key, neither entry.
    EXPECT_FALSE(key("RunStopButton")->isEnabled());
    EXPECT_FALSE(runStop->isEnabled());
    EXPECT_FALSE(clear->isEnabled());

    // Connecting enables the Run/Stop entry along with its key.
    form.SetConnectionState(Connected);
    EXPECT_TRUE(runStop->isEnabled());
    press(runStop->shortcut());
    // The first press starts logging. Logging settings stay unavailable while logging runs, and
    // the second press brings the fill back.
    EXPECT_EQ(key("RunStopButton")->fill(), 0x6600FF00u); // running
    EXPECT_FALSE(action("LoggingSettingsMenu")->isEnabled());
    press(runStop->shortcut());
    EXPECT_EQ(key("RunStopButton")->fill(), 0x00000000u);

    // Shift disables the key, and the entry with it.
    emit key("ShiftButton")->clicked();
    EXPECT_FALSE(key("RunStopButton")->isEnabled());
    EXPECT_FALSE(runStop->isEnabled());
    emit key("ShiftButton")->clicked();
    EXPECT_TRUE(runStop->isEnabled());
}

TEST_F(Keyboard, ClearLogAsksTheKeysQuestionAndClears)
{
    importThreeReadings();
    EXPECT_TRUE(key("ManLogButton")->isEnabled());

    // With the answer No nothing is cleared. The question asked by the panel key becomes the
    // reference that the menu shortcut must match word for word.
    MessageBox::setNextAnswer(QMessageBox::No);
    emit key("ManLogButton")->clicked();
    const QStringList keyAsked = MessageBox::takeAsked();
    // The form is activated again so that the shortcut press goes to it.
    activate(&form);
    MessageBox::setNextAnswer(QMessageBox::No);
    press(action("LoggingClearMenu")->shortcut());
    EXPECT_EQ(MessageBox::takeAsked(), keyAsked);
    EXPECT_EQ(part<QTableView>(loggerForm, "LogGrid")->model()->rowCount(), 3);

    // From the log table too, which the import showed.
    activate(&loggerForm);
    // Pressed while the logger window is active, the shortcut must ask the same question. This
    // time Yes empties the grid, sets the status and disables Clear again.
    MessageBox::setNextAnswer(QMessageBox::Yes);
    press(action("LoggingClearMenu")->shortcut());
    EXPECT_EQ(MessageBox::takeAsked(), keyAsked);
    EXPECT_EQ(part<QTableView>(loggerForm, "LogGrid")->model()->rowCount(), 0);
    EXPECT_EQ(status(), "Log cleared");
    EXPECT_FALSE(action("LoggingClearMenu")->isEnabled());
}

TEST_F(Keyboard, TabVisitsTheAvailableKeysInPanelOrder)
{
    // While disconnected only four keys take Tab focus.
    EXPECT_EQ(tabRound(), (QStringList{"PowerButton", "BargraphBackground", "ShowListButton", "ShowGraphButton"}));
    form.SetConnectionState(Connected);
    // Once connected, Tab follows the panel order and ends at RunStopButton, after which it wraps
    // back to the power key.
    EXPECT_EQ(tabRound(), (QStringList{"PowerButton",   "BargraphBackground", "VdcButton",        "VacVdc",          "VacButton",
                                       "OhmsButton",    "HzButton",           "HoldButton",       "Function2Button", "IdcButton",
                                       "IacIdc",        "IacButton",          "ContinuityButton", "CapButton",       "DegButton",
                                       "RangeUpButton", "RangeAutoButton",    "RangeDownButton",  "ShowListButton",  "ShowGraphButton",
                                       "RunStopButton"}));
}

TEST_F(Keyboard, SpaceAndEnterPressTheFocusedKey)
{
    form.SetConnectionState(Connected);
    key("HoldButton")->setFocus(Qt::TabFocusReason);
    // Space and Return both toggle Hold, so the lamp's stroke changes after the first press and
    // changes back after the second.
    press(Qt::Key_Space);
    EXPECT_EQ(form.findChild<PanelShape *>("Hold_LED")->stroke(), 0xFFFF8800u);
    press(Qt::Key_Return);
    EXPECT_EQ(form.findChild<PanelShape *>("Hold_LED")->stroke(), 0xFF441100u);
    key("Function2Button")->setFocus(Qt::TabFocusReason);
    // Keypad Enter arrives with KeypadModifier and must press the focused key as Return does.
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(key("Function2Button")->fill(), 0x6600FF00u);
}

TEST_F(Keyboard, AKeyThatBecomesUnavailableGivesUpTheFocus)
{
    form.SetConnectionState(Connected);
    key("OhmsButton")->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(key("OhmsButton")->hasFocus());
    emit key("Function2Button")->clicked(); // the second display: no ohms
    EXPECT_FALSE(key("OhmsButton")->isEnabled());
    // A focused key that is disabled gives up the focus, and setFocus on a disabled widget is
    // refused.
    EXPECT_FALSE(key("OhmsButton")->hasFocus());
    key("OhmsButton")->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(key("OhmsButton")->hasFocus());
}

TEST_F(Keyboard, TheFocusComesBackToAKeyThatWasUnavailableForAWhile)
{
    key("PowerButton")->setFocus(Qt::TabFocusReason);
    form.SetConnectionState(Connecting); // the power key waits
    // While the connection is in progress the power key is unavailable and loses focus. On
    // Connected it gets the focus back because it held it before.
    EXPECT_FALSE(key("PowerButton")->hasFocus());
    form.SetConnectionState(Connected);
    EXPECT_TRUE(key("PowerButton")->hasFocus()); // Space disconnects again

    key("OhmsButton")->setFocus(Qt::TabFocusReason);
    // Starting logging disables OhmsButton and the focus moves on to HoldButton. Stopping logging
    // returns the focus to Ohms because the user did not move it in between.
    press(action("LoggingRunStopMenu")->shortcut());
    EXPECT_FALSE(key("OhmsButton")->isEnabled());
    EXPECT_TRUE(key("HoldButton")->hasFocus());
    press(action("LoggingRunStopMenu")->shortcut());
    EXPECT_TRUE(key("OhmsButton")->hasFocus());

    // Moved on by the user meanwhile, the focus stays where the user put it.
    press(action("LoggingRunStopMenu")->shortcut());
    // This Tab press is the user's own choice of focus, which stopping logging must leave in
    // place.
    press(Qt::Key_Tab);
    QWidget *chosen = QApplication::focusWidget();
    EXPECT_NE(chosen, key("HoldButton"));
    press(action("LoggingRunStopMenu")->shortcut());
    EXPECT_EQ(QApplication::focusWidget(), chosen);
}

TEST_F(Keyboard, TheFocusedKeyShowsAMarkOnThePicture)
{
    form.SetConnectionState(Connected);
    PanelShape *ohms = key("OhmsButton");
    const QImage before = ohms->grab().toImage();
    // The mark is tested on a single pixel, one column in from the left edge at half the key's
    // height.
    const QPoint edge(1, ohms->height() / 2);
    EXPECT_NE(before.pixel(edge), 0xFFFF9900u);
    key("VdcButton")->setFocus(Qt::TabFocusReason);
    // Three Tabs from VdcButton reach OhmsButton, following the panel order listed in the Tab
    // test.
    press(Qt::Key_Tab); // V AC+DC
    press(Qt::Key_Tab); // ACV
    press(Qt::Key_Tab);
    ASSERT_TRUE(ohms->hasFocus());
    EXPECT_EQ(ohms->grab().toImage().pixel(edge), 0xFFFF9900u);
    press(Qt::Key_Tab);
    // Once the focus leaves, the grab must match the earlier picture pixel for pixel.
    EXPECT_EQ(ohms->grab().toImage(), before);
}

TEST_F(Keyboard, AssistiveToolsFindTheKeysByTheirLegendsAndPressThem)
{
    form.SetConnectionState(Connected);
    const struct {
        const char *key;
        QString legend;
    } keys[] = {{"VdcButton", "DCV"},        {"OhmsButton", "Ω"},           {"HoldButton", "HOLD"},    {"Function2Button", "2nd"},
                {"RangeAutoButton", "AUTO"}, {"RunStopButton", "RUN/STOP"}, {"ManLogButton", "CLEAR"}, {"PowerButton", "Power"}};
    // Each key's accessible name is its printed legend and its description is the key's hint.
    for (const auto &k : keys) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(key(k.key));
        ASSERT_TRUE(accessible) << k.key;
        EXPECT_EQ(accessible->role(), QAccessible::Button) << k.key;
        EXPECT_EQ(accessible->text(QAccessible::Name), k.legend) << k.key;
        EXPECT_EQ(accessible->text(QAccessible::Description), key(k.key)->hint()) << k.key;
    }
    QAccessibleInterface *hold = QAccessible::queryAccessibleInterface(key("HoldButton"));
    ASSERT_TRUE(hold->actionInterface());
    EXPECT_TRUE(hold->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The accessible press action must press Hold as a keystroke does, which changes the lamp's
    // stroke just as Space does.
    hold->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(form.findChild<PanelShape *>("Hold_LED")->stroke(), 0xFFFF8800u);
    // The lamps are no keys.
    EXPECT_NE(QAccessible::queryAccessibleInterface(form.findChild<PanelShape *>("Hold_LED"))->role(), QAccessible::Button);
}

TEST_F(Keyboard, EverySecondaryWindowClosesWithEscAndTheCloseShortcut)
{
    const auto open = [&](const char *menu) { action(menu)->trigger(); };
    QWidget *statistics = nullptr;
    // The statistics window is created by its menu entry, so it is opened once to find it and then
    // closed before the loop below.
    open("LoggingStatisticsMenu");
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == "LogStatisticsForm")
            statistics = window;
    ASSERT_TRUE(statistics);
    statistics->close();

    const struct {
        QWidget *window;
        const char *menu;
    } windows[] = {{&settingsForm, "SettingsMenu"},
                   {&loggerSettingsForm, "LoggingSettingsMenu"},
                   {&loggerForm, "LoggingShowLogMenu"},
                   {&graphForm, "LoggingShowGraphMenu"},
                   {statistics, "LoggingStatisticsMenu"}};
    // Escape plus every platform binding for Close. Each window is opened, activated and closed
    // once for each key.
    QList<QKeySequence> closeKeys{QKeySequence(Qt::Key_Escape)};
    closeKeys += QKeySequence::keyBindings(QKeySequence::Close);
    for (const auto &w : windows) {
        for (const QKeySequence &closeKey : closeKeys) {
            SCOPED_TRACE(w.window->objectName().toStdString() + " " + closeKey.toString().toStdString());
            open(w.menu);
            ASSERT_TRUE(w.window->isVisible());
            w.window->activateWindow();
            // The window is activated and waited for, so that the close key reaches it and not the
            // form.
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == w.window; }, 2000));
            press(closeKey);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !w.window->isVisible(); }, 2000));
        }
    }
    // Closed so, the menu's check marks follow.
    EXPECT_FALSE(action("LoggingShowLogMenu")->isChecked());
    EXPECT_FALSE(action("LoggingShowGraphMenu")->isChecked());
    // Closing the secondary windows must not close the main form.
    EXPECT_TRUE(form.isVisible());
}

TEST_F(Keyboard, TheStatisticsWindowHasACloseButton)
{
    action("LoggingStatisticsMenu")->trigger();
    QWidget *statistics = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == "LogStatisticsForm")
            statistics = window;
    ASSERT_TRUE(statistics && statistics->isVisible());
    auto *close = statistics->findChild<QPushButton *>("CloseButton");
    ASSERT_TRUE(close);
    EXPECT_EQ(close->text(), "Close");
    close->click();
    // The Close button must hide the window at once, so visibility is checked without waiting.
    EXPECT_FALSE(statistics->isVisible());
}
