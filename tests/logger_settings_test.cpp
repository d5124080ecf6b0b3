/*
 * Tests how the logging interval is entered and described. logIntervalText writes milliseconds as
 * seconds. readLogIntervalEntry turns typed seconds into milliseconds, or into a rejection text
 * with an optional replacement field text. logRhythmText describes how often readings come, given
 * the interval and a ReadingCycle. TLoggerSettingsForm uses all of these: present fills and places
 * the form, a note label follows each keystroke, and OK either emits intervalChosen and hides or
 * emits entryRejected and stays open.
 */
#include "FormParts.h"
#include "QtPrinters.h"
#include "logging/LogInterval.h"
#include "gui/LoggerSettingsForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// The texts expected with entryRejected and in each LogIntervalEntry rejection.
const QString NotNumeric = "Invalid entry\n\nSorry, but the entered value needs to be numeric in units of seconds.";
const QString TooLarge = "Invalid entry\n\nSorry, but the maximum value is 100000 seconds.";
} // namespace

TEST(LogInterval, ShownInSeconds)
{
    const struct {
        int ms;
        QString text;
    } cases[] = {{1000, "1"}, {1500, "1.5"}, {250, "0.25"}, {1, "0.001"}, {0, "0"}, {-1000, "-1"}, {100000000, "100000"}};
    for (const auto &c : cases)
        EXPECT_EQ(logIntervalText(c.ms), c.text) << c.ms;
}

TEST(LogInterval, Entries)
{
    // intervalMs is empty when rejected; fieldText is set only when the field is to be rewritten.
    const struct {
        QString text;
        std::optional<int> ms;
        QString rejection;
        std::optional<QString> fieldText;
    } cases[] = {
        {"1", 1000, {}, {}},
        {"0.25", 250, {}, {}},
        {"100000", 100000000, {}, {}},
        {"0.0015", 1, {}, {}},
        {"1.9999", 1999, {}, {}},
        {"1.005", 1005, {}, {}}, // the decimal typed, not its nearest double
        {"0", 0, {}, {}},
        {"0.0004", 0, {}, {}},
        {"-1", -1000, {}, {}},
        {"-1e12", -100000000, {}, {}}, // kept within range: any negative interval logs at every tick
        {"2e-3", 2, {}, {}},
        {" 3 ", 3000, {}, {}},
        {"100000.5", {}, TooLarge, "100000"},
        {"1e9", {}, TooLarge, "100000"},
        {"0,25", {}, NotNumeric, {}},
        {"1,000", {}, NotNumeric, {}},
        {"", {}, NotNumeric, {}},
        {"one", {}, NotNumeric, {}},
        {"inf", {}, NotNumeric, {}},
        {"nan", {}, NotNumeric, {}},
    };
    // The cases show that milliseconds are cut off, not rounded: "1.9999" gives 1999 and "0.0004"
    // gives 0. Too large entries are rejected and set the field to "100000", while "-1e12" is held
    // at -100000000. Commas, blanks, inf and nan are not numeric.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const LogIntervalEntry entry = readLogIntervalEntry(c.text);
        EXPECT_EQ(entry.intervalMs, c.ms);
        EXPECT_EQ(entry.rejection, c.rejection);
        EXPECT_EQ(entry.fieldText, c.fieldText);
    }
}

TEST(LogInterval, RhythmSaysHowOftenReadingsReallyCome)
{
    // The texts show the first value as the cycle in ms, and the second as whether it was
    // measured: a measured 314 reads "about every 0.31 s", and an unknown 50 reads "0.05 s or
    // longer".
    const ReadingCycle measured{200, true}, unknown{50, false};
    const struct {
        int ms;
        ReadingCycle cycle;
        QString text;
    } cases[] = {
        {1000, measured, "A reading every 1 s."},
        {200, measured, "A reading every 0.2 s."},
        {150, measured, "Shorter than the reading cycle: a reading at every cycle, now about every 0.2 s."},
        {0, measured, "A reading at every reading cycle of the meter, now about every 0.2 s."},
        {-1000, {314, true}, "A reading at every reading cycle of the meter, now about every 0.31 s."},
        {0, unknown, "A reading at every reading cycle of the meter (0.05 s or longer)."},
        {20, unknown, "Shorter than the reading cycle: a reading at every cycle (0.05 s or longer)."},
        {250, unknown, "A reading every 0.25 s."},
    };
    // An interval below the cycle (150 < 200) reads as "Shorter than the reading cycle", and zero
    // or negative reads as "at every reading cycle".
    for (const auto &c : cases)
        EXPECT_EQ(logRhythmText(c.ms, c.cycle), c.text) << c.ms;
}

TEST(LoggerSettingsForm, SaysBesideTheFieldHowOftenReadingsCome)
{
    TLoggerSettingsForm form;
    // The arguments are the interval in ms, the form's position (checked later as pos()) and the
    // reading cycle.
    form.present(1000, {145, 95}, {400, true});
    auto *note = form.findChild<QLabel *>("LoggerIntervalNoteLabel");
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), "A reading every 1 s.");
    auto *edit = form.findChild<QLineEdit *>("LoggerIntervalEdit");
    // Ctrl+A selects the "1" so that "0" replaces it. Then ".1" makes 0.1 s, which is 100 ms,
    // below the 400 ms cycle. Then "x" makes the entry non-numeric, and the note goes blank.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, "0");
    EXPECT_EQ(note->text(), "A reading at every reading cycle of the meter, now about every 0.4 s.");
    QTest::keyClicks(edit, ".1");
    EXPECT_EQ(note->text(), "Shorter than the reading cycle: a reading at every cycle, now about every 0.4 s.");
    QTest::keyClicks(edit, "x");
    EXPECT_EQ(note->text(), "");
    // Beside the field, not over the buttons.
    EXPECT_LE(note->geometry().bottom(), form.findChild<QPushButton *>("OKButton")->geometry().top());
}

TEST(LoggerSettingsForm, AcceptedAndRejectedEntries)
{
    TLoggerSettingsForm form;
    QSignalSpy chosen(&form, &TLoggerSettingsForm::intervalChosen);
    QSignalSpy rejected(&form, &TLoggerSettingsForm::entryRejected);
    EXPECT_EQ(form.windowTitle(), "Logger Settings");
    EXPECT_EQ(form.size(), QSize(276, 101));
    EXPECT_FALSE(form.isModal());
    EXPECT_FALSE(form.testAttribute(Qt::WA_QuitOnClose));
    EXPECT_TRUE(part<QLineEdit>(form, "LoggerIntervalEdit")->alignment() & Qt::AlignRight);

    form.present(1000, {145, 95}, {50, false});
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.pos(), QPoint(145, 95));
    EXPECT_EQ(part<QLineEdit>(form, "LoggerIntervalEdit")->text(), "1");

    // A too large entry keeps the form open, rewrites the field to the maximum and emits one
    // rejection.
    part<QLineEdit>(form, "LoggerIntervalEdit")->setText("100000.5");
    part<QPushButton>(form, "OKButton")->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(part<QLineEdit>(form, "LoggerIntervalEdit")->text(), "100000");
    ASSERT_EQ(rejected.count(), 1);
    EXPECT_EQ(rejected.takeFirst().at(0).toString(), TooLarge);

    // A non-numeric entry also keeps the form open, but leaves the field as typed.
    part<QLineEdit>(form, "LoggerIntervalEdit")->setText("0,25");
    part<QPushButton>(form, "OKButton")->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(part<QLineEdit>(form, "LoggerIntervalEdit")->text(), "0,25"); // stays as typed
    ASSERT_EQ(rejected.count(), 1);
    EXPECT_EQ(rejected.takeFirst().at(0).toString(), NotNumeric);
    EXPECT_EQ(chosen.count(), 0);

    // A valid entry hides the form and emits intervalChosen with 250 ms.
    part<QLineEdit>(form, "LoggerIntervalEdit")->setText("0.25");
    part<QPushButton>(form, "OKButton")->click();
    EXPECT_FALSE(form.isVisible());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().at(0).toInt(), 250);

    // Shown again, it shows the interval in force.
    form.show();
    EXPECT_EQ(part<QLineEdit>(form, "LoggerIntervalEdit")->text(), "0.25");
    // Cancel drops the "7", so showing the form again brings back 0.25.
    part<QLineEdit>(form, "LoggerIntervalEdit")->setText("7");
    part<QPushButton>(form, "CancelButton")->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(chosen.count(), 1);
    form.show();
    EXPECT_EQ(part<QLineEdit>(form, "LoggerIntervalEdit")->text(), "0.25");
    form.close(); // the close box stores nothing either
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(chosen.count(), 1);
}
