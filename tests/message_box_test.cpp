// Questions that ask before acting: which answer runs what, whether answered in advance or in the box itself.
#include "gui/MessageBox.h"

#include <QAbstractButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>

namespace {

// How the question is answered: with a button in advance, or in the shown box by a click or Esc.
struct Answer {
    std::string name;
    QMessageBox::StandardButton button; // NoButton: Esc in the shown box
    // When false, the answer is queued before asking and no box is expected; when true, the box is
    // shown and answered by click or Esc.
    bool inTheBox;
};

// Lets gtest print a case by its name.
void PrintTo(const Answer &a, std::ostream *os)
{
    *os << a.name;
}

class Confirm : public ::testing::TestWithParam<Answer> {
protected:
    QWidget window;
    QString ran;

    void SetUp() override
    {
        MessageBox::takeAsked();
        window.show();
    }

    // Gives the case's answer to the question just asked; the box, when shown, has gone afterwards.
    void answer(QMessageBox::Icon icon, const QString &caption)
    {
        const Answer &a = GetParam();
        // An answer queued in advance needs no box, so nothing is left to do.
        if (!a.inTheBox)
            return;
        auto *box = window.findChild<QMessageBox *>();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->icon(), icon);
        EXPECT_EQ(box->windowTitle(), caption);
        if (a.button == QMessageBox::NoButton)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(a.button)->click();
        // Waits up to five seconds for the answered box to leave the window's children, so the
        // next test finds none.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.findChild<QMessageBox *>(); }, 5000));
    }

    void ask(const std::function<void()> &question, QMessageBox::Icon icon, const QString &caption)
    {
        // Only in-advance cases queue the button; in-box cases leave the box open for answer.
        if (!GetParam().inTheBox)
            MessageBox::setNextAnswer(GetParam().button);
        question();
        // The question text is recorded both when answered in advance and when shown.
        EXPECT_EQ(MessageBox::takeAsked(), QStringList{"Go on?"});
        ASSERT_NO_FATAL_FAILURE(answer(icon, caption));
    }
};

// Two fixtures, so each can be instantiated with its own list of answers.
class ConfirmOkCancel : public Confirm {};
class ConfirmYesNo : public Confirm {};

// Which of the two answers a case's button stands for.
bool goesOn(QMessageBox::StandardButton b)
{
    // Escape's NoButton counts as not going on, like Cancel and No.
    return b == QMessageBox::Ok || b == QMessageBox::Yes;
}

} // namespace

TEST_P(ConfirmOkCancel, OkActsAndEveryOtherAnswerCancels)
{
    ASSERT_NO_FATAL_FAILURE(ask(
        [&] {
            MessageBox::confirm(
                &window, "Go on?", [&] { ran += "ok"; }, [&] { ran += "cancel"; });
        },
        QMessageBox::Warning, "Warning"));
    // Cancel, No and Escape all run the cancel step once and never the ok step.
    EXPECT_EQ(ran, goesOn(GetParam().button) ? "ok" : "cancel");
}

TEST_P(ConfirmOkCancel, WithoutACancelStepOnlyOkActs)
{
    ASSERT_NO_FATAL_FAILURE(ask([&] { MessageBox::confirm(&window, "Go on?", [&] { ran += "ok"; }); }, QMessageBox::Warning, "Warning"));
    EXPECT_EQ(ran, goesOn(GetParam().button) ? "ok" : "");
}

INSTANTIATE_TEST_SUITE_P(Answers, ConfirmOkCancel,
                         ::testing::Values(Answer{"OkInAdvance", QMessageBox::Ok, false},
                                           Answer{"CancelInAdvance", QMessageBox::Cancel, false},
                                           Answer{"OkClicked", QMessageBox::Ok, true}, Answer{"CancelClicked", QMessageBox::Cancel, true},
                                           Answer{"Escape", QMessageBox::NoButton, true}),
                         [](const auto &info) { return info.param.name; });

TEST_P(ConfirmYesNo, YesActsAsAWarning)
{
    ASSERT_NO_FATAL_FAILURE(
        ask([&] { MessageBox::confirmYesNo(&window, "Go on?", [&] { ran += "yes"; }); }, QMessageBox::Warning, "Warning"));
    EXPECT_EQ(ran, goesOn(GetParam().button) ? "yes" : "");
}

TEST_P(ConfirmYesNo, YesActsAsAQuestion)
{
    ASSERT_NO_FATAL_FAILURE(ask(
        [&] {
            // The Question icon gives the box the caption "Confirm".
            MessageBox::confirmYesNo(
                &window, "Go on?", [&] { ran += "yes"; }, QMessageBox::Question);
        },
        QMessageBox::Question, "Confirm"));
    EXPECT_EQ(ran, goesOn(GetParam().button) ? "yes" : "");
}

INSTANTIATE_TEST_SUITE_P(Answers, ConfirmYesNo,
                         ::testing::Values(Answer{"YesInAdvance", QMessageBox::Yes, false}, Answer{"NoInAdvance", QMessageBox::No, false},
                                           Answer{"YesClicked", QMessageBox::Yes, true}, Answer{"NoClicked", QMessageBox::No, true},
                                           Answer{"Escape", QMessageBox::NoButton, true}),
                         [](const auto &info) { return info.param.name; });
