#pragma once

#include "common/WindowPlace.h"

#include <QList>
#include <QWidget>

class QAbstractItemModel;
class QTableView;

// The log table window: one uniform row per reading, columns that can be resized and moved.
// While its last row is in view it follows the newest row; scrolled elsewhere it stays put.
class TLoggerForm : public QWidget {
    Q_OBJECT
public:
    explicit TLoggerForm(const WindowPlace &place);

    void setModel(QAbstractItemModel *model);
    // The columns in the order they are shown, as column numbers of the log.
    QList<int> columnOrder() const;
    // Whether the newest row is in view (a table without rows counts as following).
    bool followsNewest() const;

signals:
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QTableView *LogGrid = nullptr;
    bool follow_ = true;
};
