/*
 * Presents the store as a read-only table whose row count is a snapshot (shownRows_), not the
 * store's live count, so views only learn of new rows when sync() announces them. sync() compares
 * the store's generation and row count with that snapshot: a new generation or fewer rows resets
 * the model, more rows are inserted as one batch, and the two unit headers are compared on their
 * own. Cell texts are read from the store on demand.
 */
#include "logging/LogTableModel.h"

#include "logging/LogStore.h"

#include <limits>

namespace {
// Item views count rows in int.
int viewRows(qsizetype rows)
{
    // A store of more than INT_MAX rows shows only its first INT_MAX rows.
    return int(std::min<qsizetype>(rows, std::numeric_limits<int>::max()));
}
} // namespace

LogTableModel::LogTableModel(const LogStore &store, QObject *parent)
    : QAbstractTableModel(parent),
      store_(store),
      shownRows_(viewRows(store.rowCount())),
      shownGeneration_(store.generation()),
      shownHeaders_{store.header(LogStore::Data1Column), store.header(LogStore::Data2Column)}
{}

int LogTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : shownRows_;
}

int LogTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : LogStore::ColumnCount;
}

QVariant LogTableModel::data(const QModelIndex &index, int role) const
{
    // Rows the store holds but sync() has not yet announced give nothing.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= shownRows_)
        return {};
    return store_.cellText(index.row(), index.column());
}

QVariant LogTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return store_.header(section);
}

Qt::ItemFlags LogTableModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

bool LogTableModel::behind() const
{
    // Tests the same two values sync() acts on, so it is false exactly when sync() would change no
    // rows; changed headers alone do not count.
    return store_.generation() != shownGeneration_ || viewRows(store_.rowCount()) != shownRows_;
}

void LogTableModel::sync()
{
    const int rows = viewRows(store_.rowCount());
    // Fewer rows with the same generation also resets, since only growth is announced as an
    // insertion.
    if (store_.generation() != shownGeneration_ || rows < shownRows_) {
        beginResetModel();
        shownGeneration_ = store_.generation();
        shownRows_ = rows;
        endResetModel();
    } else if (rows > shownRows_) {
        // With 10 rows shown and 13 in the store, this announces rows 10 to 12.
        beginInsertRows({}, shownRows_, rows - 1);
        shownRows_ = rows;
        endInsertRows();
    }
    // Headers are checked even when no rows changed, so a change of units alone still reaches the
    // header.
    const QString headers[2] = {store_.header(LogStore::Data1Column), store_.header(LogStore::Data2Column)};
    if (headers[0] != shownHeaders_[0] || headers[1] != shownHeaders_[1]) {
        shownHeaders_[0] = headers[0];
        shownHeaders_[1] = headers[1];
        emit headerDataChanged(Qt::Horizontal, LogStore::Data1Column, LogStore::Data2Column);
    }
}
