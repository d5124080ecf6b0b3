#pragma once

#include "logging/LogStore.h"

#include <QByteArray>
#include <QString>
#include <array>

class QIODevice;
struct TaskProgress;

// The log's column at each position of a line, left to right (the order the table shows).
using ColumnOrder = std::array<int, LogStore::ColumnCount>;
inline constexpr ColumnOrder NaturalColumnOrder{LogStore::IndexColumn, LogStore::TimeStampColumn, LogStore::Data1Column,
                                                LogStore::Data2Column};

// The log file: UTF-16 little-endian with the byte-order mark, ";" between fields, CR LF after
// every line. Line 1: "Data Log", the meter's identification in double quotes, the headers of the
// columns at positions 2 and 3 (the units); then one line per row, its cells in column order.
// Numbers are written as their general number text. A double quote inside quotes is written
// twice. A header or cell holding ";", a double quote or a line end is quoted the same way, so
// every file reads back as it was written.
class CsvLineWriter {
public:
    explicit CsvLineWriter(const ColumnOrder &order = NaturalColumnOrder);

    void appendHeader(const LogStore &store, const QString &identification);
    void appendRow(const LogStore &store, qsizetype row);

    // The lines so far, as the file's bytes (without the byte-order mark).
    const QByteArray &bytes() const { return bytes_; }
    void clear() { bytes_.resize(0); } // keeps the room for the next lines

private:
    void appendLatin1(const char *text, qsizetype size);
    void appendText(QStringView text);
    void appendField(QStringView text, bool quoted);
    void appendLineEnd();

    ColumnOrder order_;
    QByteArray bytes_;
};

// The file name an export writes: ".csv" appended unless the name ends in it, in any letter case
// (data -> data.csv, data.txt -> data.txt.csv, DATA.CSV stays).
QString csvExportFileName(const QString &chosen);
// Where the previous file goes when an export replaces it: beside it, its name without the
// extension and with ".BAK" (/logs/run1.csv -> /logs/run1.BAK).
QString csvBackupPath(const QString &path);

// Writes the whole file, byte-order mark first; false when the device refused a write (its error
// string says why) or the work was cancelled. progress counts the rows written.
bool writeCsv(QIODevice &device, const LogStore &store, const QString &identification, const ColumnOrder &order,
              TaskProgress *progress = nullptr);

// Writes the log file completely or not at all (the previous file and its backup stay as they were
// on any failure, and when the work is cancelled) and keeps the previous file as the backup.
// Returns "" on success, else the file and the system's reason.
QString exportCsvFile(const QString &path, const LogStore &store, const QString &identification, const ColumnOrder &order,
                      TaskProgress *progress = nullptr);
