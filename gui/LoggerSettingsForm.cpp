/*
 * A small non-modal dialog for choosing the log interval. present stores the current interval and
 * reading cycle, fills the field and shows the window. showEvent refills the field from
 * intervalMs_, so each showing starts from the last accepted value and not from leftover text.
 * Every edit re-parses the field with readLogIntervalEntry and shows logRhythmText under it, or
 * clears the note when the text does not parse. OK parses the field again and either emits
 * intervalChosen and hides, or stays open, may replace the field's text and emits entryRejected;
 * Cancel only hides and drops the edit.
 */
#include "gui/LoggerSettingsForm.h"

#include "gui/CloseKeys.h"
#include "gui/WindowPlacement.h"
#include "logging/LogInterval.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TLoggerSettingsForm::TLoggerSettingsForm()
    : LoggerIntervalLabel(new QLabel(QStringLiteral("Logger interval:"), this)),
      LoggerIntervalEdit(new QLineEdit(this)),
      LoggerIntervalUnitLabel(new QLabel(QStringLiteral("seconds"), this)),
      LoggerIntervalNoteLabel(new QLabel(this)),
      OKButton(new QPushButton(QStringLiteral("OK"), this)),
      CancelButton(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("LoggerSettingsForm"));
    setWindowTitle(QStringLiteral("Logger Settings"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_QuitOnClose, false);
    setModal(false);
    setFixedSize(276, 101);
    addCloseKeys(this);
    keepOnScreen(this);

    LoggerIntervalLabel->setObjectName(QStringLiteral("LoggerIntervalLabel"));
    LoggerIntervalLabel->setGeometry(8, 8, 96, 24);
    LoggerIntervalEdit->setObjectName(QStringLiteral("LoggerIntervalEdit"));
    LoggerIntervalEdit->setGeometry(104, 8, 100, 24);
    LoggerIntervalEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LoggerIntervalEdit->setToolTip(QStringLiteral("Enter the interval between log readings in seconds. "));
    LoggerIntervalEdit->setStatusTip(LoggerIntervalEdit->toolTip());
    LoggerIntervalUnitLabel->setObjectName(QStringLiteral("LoggerIntervalUnitLabel"));
    LoggerIntervalUnitLabel->setGeometry(210, 8, 60, 24);
    LoggerIntervalNoteLabel->setObjectName(QStringLiteral("LoggerIntervalNoteLabel"));
    LoggerIntervalNoteLabel->setGeometry(8, 34, 260, 30);
    LoggerIntervalNoteLabel->setWordWrap(true);
    LoggerIntervalNoteLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont noteFont = LoggerIntervalNoteLabel->font();
    // The note is drawn at 90% of the dialog's font size.
    noteFont.setPointSizeF(noteFont.pointSizeF() * 0.9);
    LoggerIntervalNoteLabel->setFont(noteFont);

    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(110, 70, 75, 26);
    OKButton->setDefault(true);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(193, 70, 75, 26);

    connect(OKButton, &QPushButton::clicked, this, &TLoggerSettingsForm::OKButtonClick);
    connect(LoggerIntervalEdit, &QLineEdit::textChanged, this, &TLoggerSettingsForm::showRhythm);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::hide);
}

void TLoggerSettingsForm::present(int intervalMs, const QPoint &at, ReadingCycle cycle)
{
    intervalMs_ = intervalMs;
    // Set before the field is filled, because the textChanged handler showRhythm reads cycle_ to
    // build the note.
    cycle_ = cycle;
    move(at);
    LoggerIntervalEdit->setText(logIntervalText(intervalMs_));
    LoggerIntervalEdit->setFocus(Qt::OtherFocusReason);
    LoggerIntervalEdit->selectAll();
    show();
    raise();
    activateWindow();
}

void TLoggerSettingsForm::showEvent(QShowEvent *event)
{
    // Refilled on every show, present's own show() included, so a field edited and then cancelled
    // shows the stored interval again.
    LoggerIntervalEdit->setText(logIntervalText(intervalMs_));
    QDialog::showEvent(event);
}

void TLoggerSettingsForm::showRhythm()
{
    const LogIntervalEntry entry = readLogIntervalEntry(LoggerIntervalEdit->text());
    LoggerIntervalNoteLabel->setText(entry.intervalMs ? logRhythmText(*entry.intervalMs, cycle_) : QString());
}

void TLoggerSettingsForm::OKButtonClick()
{
    const LogIntervalEntry entry = readLogIntervalEntry(LoggerIntervalEdit->text());
    if (!entry.intervalMs) {
        // The parser may offer a replacement text for the field, which is put in place before the
        // rejection is reported.
        if (entry.fieldText)
            LoggerIntervalEdit->setText(*entry.fieldText);
        emit entryRejected(entry.rejection);
        return;
    }
    // Stored so the next showEvent fills the field with the value just accepted.
    intervalMs_ = *entry.intervalMs;
    emit intervalChosen(intervalMs_);
    hide();
}
