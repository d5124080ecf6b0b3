#pragma once

#include "logging/LogInterval.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The logging interval dialog, in seconds. Not modal; opened again it comes to the front.
class TLoggerSettingsForm : public QDialog {
    Q_OBJECT
public:
    TLoggerSettingsForm();

    // Shows the interval in force at the given place; beside it, how often readings will come with
    // the meter's reading cycle.
    void present(int intervalMs, const QPoint &at, ReadingCycle cycle);

signals:
    // A valid OK: the new interval in whole milliseconds.
    void intervalChosen(int intervalMs);
    // A refused OK: the message to show; the dialog stays open.
    void entryRejected(const QString &message);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void OKButtonClick();
    void showRhythm();

    QLabel *LoggerIntervalLabel;
    QLineEdit *LoggerIntervalEdit;
    QLabel *LoggerIntervalUnitLabel;
    QLabel *LoggerIntervalNoteLabel;
    QPushButton *OKButton;
    QPushButton *CancelButton;

    int intervalMs_ = 0;
    ReadingCycle cycle_;
};
