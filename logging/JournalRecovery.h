#pragma once

#include "logging/LogStore.h"

#include <QByteArrayView>
#include <QString>
#include <memory>

struct TaskProgress;

// What a crash journal left behind holds: the readings it wrote whole.
struct JournalRecovery {
    // The whole readings and the unit headers; LastElapsed and ElapsedOffset at the last whole
    // reading's time stamp, so a run goes on from it; not saved.
    LogStore log;
    // The file's bytes up to the end of its last whole line (0 when not even the header line is
    // whole): the journal goes on from there.
    qint64 wholeBytes = 0;
    // The meter's identification in the header line (empty without a whole header line).
    QString identification;
};

class JournalScanner;

// Reads a journal as LogJournal writes it: UTF-16 little-endian with the byte-order mark, the
// header line of the log file ("Data Log", the identification, the units of the main and 2nd
// readings), then one line per reading, every line ended by CR LF. A reading is a line of four
// cells as the journal writes them: a whole number from 1 as the ID, a number as the time stamp,
// a number or "--" as each reading, numbers in the program's number text. A line without its line
// end (a write cut short) or with other cells is no reading; without a whole header line of that
// kind there are none. Any bytes at all give a result, the same however they are cut into pieces.
// Only the bytes after the last whole line are kept between pieces.
class JournalReader {
public:
    // progress, when given, counts the bytes taken against total.
    explicit JournalReader(TaskProgress *progress = nullptr, qint64 total = 0);
    ~JournalReader();
    JournalReader(const JournalReader &) = delete;
    JournalReader &operator=(const JournalReader &) = delete;

    // The next bytes of the journal.
    void add(QByteArrayView bytes);
    // The journal has ended: what it holds.
    JournalRecovery finish();

private:
    std::unique_ptr<JournalScanner> scanner_;
};

// The same from the journal's bytes at once.
JournalRecovery recoverJournal(QByteArrayView bytes, TaskProgress *progress = nullptr);

// The same, reading the file block by block; progress counts the bytes read against its size.
// A file that cannot be read holds no readings.
JournalRecovery recoverJournalFile(const QString &path, TaskProgress *progress = nullptr);
