#pragma once

#include "logging/CsvExport.h"
#include "logging/LogPoints.h"
#include "logging/LogStore.h"

#include <QByteArrayView>
#include <QString>
#include <memory>

struct TaskProgress;

// A log file read back: the readings, ready to take the log's place in one step.
struct CsvImport {
    // Rows, unit headers, ElapsedOffset and LastElapsed at the last time stamp (0 when that is not a
    // number), LogSaved set.
    LogStore log;
    // Its points, gathered as it was read.
    LogPoints points;
    qsizetype readings = 0;
    // No readings although there were lines after the header: why they are not readings.
    QString noReadingsReason;
    // The text ended in a line without its line end: a line cut short, which is not read.
    bool lastLineIncomplete = false;
};

// Reads the bytes of a log file (as the export writes it, or as a spreadsheet saved it again):
// UTF-16 little- or big-endian or UTF-8, with or without a byte-order mark. The first line is the
// header: its fields at positions 2 and 3 become the headers of the columns at those positions.
// Every other line is one reading; field f goes to the column at position f (order), the fields
// after the fourth are ignored. Fields are split at ";" and lines at line feeds, except inside
// double quotes, which are not kept (two in a row inside quotes stand for one); blanks and control
// characters around a field are dropped. A last line without its line end counts when it holds
// more than blanks and no fewer fields than the line before it (fewer: a row cut off by a program
// stopped while writing it, dropped); blank lines at the end add no rows. A file in which no line after the header
// holds a ";" is not a log: it gives no readings, and says so. Any bytes at all give a result.
// Large files are read in two parts at once (readCsvLogInParts).
CsvImport readCsvLog(QByteArrayView bytes, const ColumnOrder &order = NaturalColumnOrder, TaskProgress *progress = nullptr);
// The same, the text from the first line end at or after byte splitNear on read on a second thread
// beside the text before it, the two logs then joined: the same log wherever the split falls (a
// split that turns out to lie inside double quotes leaves the first thread to read on alone).
CsvImport readCsvLogInParts(QByteArrayView bytes, qint64 splitNear, const ColumnOrder &order = NaturalColumnOrder,
                            TaskProgress *progress = nullptr);

// Reads the bytes of a log file as they come, in pieces of any size: however they are cut, the log
// is the one readCsvLog gives for them whole.
class CsvLogReader {
public:
    explicit CsvLogReader(const ColumnOrder &order = NaturalColumnOrder);
    ~CsvLogReader();
    CsvLogReader(const CsvLogReader &) = delete;
    CsvLogReader &operator=(const CsvLogReader &) = delete;

    void add(QByteArrayView bytes);
    // The bytes have ended: the log they hold.
    CsvImport finish();

private:
    struct Reading;
    std::unique_ptr<Reading> reading_;
};

struct CsvFileImport {
    enum Outcome { Read, CannotOpen, CannotRead, Cancelled };
    Outcome outcome = Read;
    QString reason;    // the system's reason, for CannotOpen and CannotRead
    CsvImport content; // when Read
};

// Reads a log file block by block as it scans it, a large one in two parts at once; progress counts
// the bytes read against the file's size. A named pipe or a socket is refused as it could keep the
// reader waiting for ever.
CsvFileImport importCsvFile(const QString &path, const ColumnOrder &order, TaskProgress *progress = nullptr);
