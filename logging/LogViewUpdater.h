#pragma once

#include <QObject>
#include <QTimer>

class LogBook;
class LogTableModel;

// Brings the views of the log up to the log book in batches, at most once per interval (40 ms:
// 25 times a second), however fast readings arrive; a cleared or replaced log and new headers
// reach them at once.
class LogViewUpdater : public QObject {
    Q_OBJECT
public:
    LogViewUpdater(const LogBook &book, LogTableModel &model, QObject *parent = nullptr);

    static constexpr int IntervalMs = 40;

    // Brings the views up to the log now rather than with the next batch.
    void updateNow();

signals:
    // The table has caught up with the log; other views take what is new.
    void updated();

private:
    void rowsAppended();
    void flush();

    LogTableModel &model_;
    QTimer timer_;
};
