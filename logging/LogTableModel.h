#pragma once

#include <QAbstractTableModel>

class LogStore;

// The log as a read-only table. It shows the rows it has been brought up to: sync() inserts the
// rows appended since as one batch, or starts over when the store was cleared or replaced.
class LogTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LogTableModel(const LogStore &store, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Brings the table up to the store: appended rows in one insertion, a reset after a clear or
    // replacement, changed unit headers.
    void sync();
    // Rows appended to the store that the table does not show yet.
    bool behind() const;

private:
    const LogStore &store_;
    int shownRows_ = 0;
    quint64 shownGeneration_ = 0;
    QString shownHeaders_[2];
};
