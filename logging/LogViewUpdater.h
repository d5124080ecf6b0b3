#pragma once

#include <QObject>
#include <QTimer>

class LogTableModel;

// Brings the views of the log up to the store in batches, at most once per interval (40 ms:
// 25 times a second), however fast readings arrive.
class LogViewUpdater : public QObject {
    Q_OBJECT
public:
    explicit LogViewUpdater(LogTableModel &model, QObject *parent = nullptr);

    static constexpr int IntervalMs = 40;

    // Rows were appended: they reach the views with the next batch.
    void rowsAppended();
    // The store was cleared, replaced or got new headers: the views follow now.
    void updateNow();

signals:
    // The table has caught up with the store; other views take what is new.
    void updated();

private:
    void flush();

    LogTableModel &model_;
    QTimer timer_;
};
