// The crash journal read back after a crash, and the journal going on from it.
//
// Input: byte 0 picks what the rest is.
// - Even: the bytes of a journal file after a byte for the size of the pieces it arrives in (0:
//   at once) and two for where a crash cut it. Whatever they hold: no more readings than whole lines, every
//   reading as the journal writes them (a whole ID from 1, numbers that are finite, "--"), the log
//   going on from the last reading's time stamp, the same readings however the bytes arrive, and
//   the bytes cut anywhere give the first of those readings and nothing else.
// - Odd: a run for the real journal: identification, units, readings and a time offset; then the
//   crash, either cutting the file at any byte or letting the disk fill at any size while the
//   last readings are written (a file size limit). Read back, the journal gives exactly the rows
//   whose line ends lie in what reached the file, with their cells as the log shows them; the
//   failed write is told once; resumed with those rows and given more readings, the file is
//   exactly the log file of the recovered and the new rows, from a clean line.
#include "FileFaults.h"
#include "FuzzCheck.h"

#include "common/Utf16TextFile.h"
#include "display/ReadingParser.h"
#include "logging/CsvExport.h"
#include "logging/JournalRecovery.h"
#include "logging/LogJournal.h"
#include "logging/LogRun.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <optional>
#include <vector>

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Line feeds of the UTF-16 text after the byte-order mark: the most readings there can be.
qsizetype lineEnds(QByteArrayView bytes)
{
    qsizetype n = 0;
    for (qsizetype at = 2; at + 1 < bytes.size(); at += 2)
        n += bytes[at] == '\n' && bytes[at + 1] == 0;
    return n;
}

bool sameCells(const LogStore &a, qsizetype rowA, const LogStore &b, qsizetype rowB)
{
    for (int c = 0; c < LogStore::ColumnCount; ++c)
        if (a.cellText(rowA, c) != b.cellText(rowB, c))
            return false;
    return true;
}

// The first rows of b are the rows of a.
bool startsWith(const LogStore &b, const LogStore &a)
{
    if (a.rowCount() > b.rowCount())
        return false;
    for (qsizetype r = 0; r < a.rowCount(); ++r)
        if (!sameCells(a, r, b, r))
            return false;
    return true;
}

void checkReadings(const JournalRecovery &found, QByteArrayView bytes)
{
    const LogStore &log = found.log;
    FUZZ_CHECK(log.rowCount() <= lineEnds(bytes));
    for (qsizetype r = 0; r < log.rowCount(); ++r) {
        const std::optional<double> id = log.cellNumber(r, LogStore::IndexColumn);
        FUZZ_CHECK(id && std::isfinite(*id) && *id >= 1 && *id == std::floor(*id));
        const std::optional<double> time = log.cellNumber(r, LogStore::TimeStampColumn);
        FUZZ_CHECK(time && std::isfinite(*time));
        for (const int c : {LogStore::Data1Column, LogStore::Data2Column}) {
            const std::optional<double> value = log.cellNumber(r, c);
            FUZZ_CHECK(value ? std::isfinite(*value) : log.cellText(r, c) == QLatin1String("--"));
        }
    }
    const double last = log.rowCount() > 0 ? *log.cellNumber(log.rowCount() - 1, LogStore::TimeStampColumn) : 0;
    FUZZ_CHECK(log.LastElapsed == last && log.ElapsedOffset == last);
    FUZZ_CHECK(found.wholeBytes >= 0 && found.wholeBytes <= bytes.size() && found.wholeBytes % 2 == 0);
    FUZZ_CHECK(found.wholeBytes == 0 || (bytes[found.wholeBytes - 2] == '\n' && bytes[found.wholeBytes - 1] == 0));
}

bool sameHeaders(const LogStore &a, const LogStore &b)
{
    return a.header(LogStore::Data1Column) == b.header(LogStore::Data1Column)
        && a.header(LogStore::Data2Column) == b.header(LogStore::Data2Column);
}

void readFile(QByteArrayView input)
{
    if (input.size() < 3)
        return;
    const qsizetype piece = uchar(input[0]);
    const qsizetype cutAt = uchar(input[1]) << 8 | uchar(input[2]);
    const QByteArrayView bytes = input.sliced(3);

    const JournalRecovery found = recoverJournal(bytes);
    checkReadings(found, bytes);

    if (piece > 0) {
        JournalReader reader;
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            reader.add(bytes.sliced(at, std::min(piece, bytes.size() - at)));
        const JournalRecovery inPieces = reader.finish();
        FUZZ_CHECK(inPieces.wholeBytes == found.wholeBytes);
        FUZZ_CHECK(inPieces.log.rowCount() == found.log.rowCount() && startsWith(inPieces.log, found.log));
        FUZZ_CHECK(sameHeaders(inPieces.log, found.log));
    }

    // The torn end adds nothing; a cut anywhere gives the first readings and no other.
    const JournalRecovery whole = recoverJournal(bytes.first(found.wholeBytes));
    FUZZ_CHECK(whole.wholeBytes == found.wholeBytes && whole.log.rowCount() == found.log.rowCount());
    const JournalRecovery cut = recoverJournal(bytes.first(std::min(cutAt, bytes.size())));
    FUZZ_CHECK(cut.wholeBytes <= found.wholeBytes);
    FUZZ_CHECK(startsWith(found.log, cut.log));
    if (cut.log.rowCount() > 0) {
        FUZZ_CHECK(sameHeaders(cut.log, found.log));
    }
}

QString someText(FuzzedDataProvider &in, std::size_t most)
{
    return QString::fromLatin1(QByteArray::fromStdString(in.ConsumeRandomLengthString(most)));
}

// The journal file of all the log's rows, and where each row's line ends in it.
struct Written {
    QByteArray bytes;
    qint64 headerEnd = 0;
    std::vector<qint64> rowEnds;
};

Written writtenFile(const LogStore &log, const QString &identification)
{
    CsvLineWriter lines;
    lines.appendHeader(log, identification);
    Written file;
    file.headerEnd = Utf16Text::ByteOrderMark.size() + lines.bytes().size();
    for (qsizetype r = 0; r < log.rowCount(); ++r) {
        lines.appendRow(log, r);
        file.rowEnds.push_back(Utf16Text::ByteOrderMark.size() + lines.bytes().size());
    }
    file.bytes = Utf16Text::ByteOrderMark + lines.bytes();
    return file;
}

// What the reading parser takes as a valid reading.
bool isMeterReading(double value)
{
    const double magnitude = std::fabs(value);
    return magnitude == 0 || (magnitude >= SmallestReading && magnitude <= LargestReading);
}

void appendReadings(LogRun &run, FuzzedDataProvider &in, qint64 &now, int count)
{
    for (int i = 0; i < count; ++i) {
        now += in.ConsumeIntegralInRange<qint64>(0, 100000);
        const bool mainValid = in.ConsumeBool(), subValid = in.ConsumeBool();
        const double main = in.ConsumeFloatingPoint<double>(), sub = in.ConsumeFloatingPoint<double>();
        run.AppendReading(mainValid && isMeterReading(main), main, subValid && isMeterReading(sub), sub);
    }
}

void runJournal(QByteArrayView input)
{
    static const QTemporaryDir dir;
    static LogJournal journal(dir.path());
    FUZZ_CHECK(journal.claimed());
    journal.drop();

    FuzzedDataProvider in(reinterpret_cast<const uint8_t *>(input.data()), std::size_t(input.size()));
    const QString identification = someText(in, 12);
    const QString mainUnits = someText(in, 6), subUnits = someText(in, 6);
    const double offset = in.ConsumeFloatingPointInRange<double>(-1e9, 1e9);
    const int before = in.ConsumeIntegralInRange(0, 12), during = in.ConsumeIntegralInRange(0, 12);
    const bool diskFills = in.ConsumeBool();
    const uint32_t at = in.ConsumeIntegral<uint32_t>();
    const int after = in.ConsumeIntegralInRange(0, 3);

    qint64 now = 0;
    LogRun run([&now] { return now; });
    run.Log.ElapsedOffset = offset;
    run.SetLogging(true, mainUnits, subUnits);
    const auto journalRows = [&](int count) {
        int told = 0;
        for (int i = 0; i < count; ++i) {
            appendReadings(run, in, now, 1);
            told += journal.append(run.Log, run.Log.LogCount() - 1, identification).has_value();
        }
        return told;
    };
    FUZZ_CHECK(journalRows(before) == 0);
    const qint64 room = fileBytes(journal.path()).size() + at % 256;
    int told = 0;
    if (diskFills) {
        const FileSizeLimit full{rlim_t(room)};
        told = journalRows(during);
    } else {
        FUZZ_CHECK(journalRows(during) == 0);
    }
    FUZZ_CHECK(told <= 1);

    // The crash: what reached the file is a start of the whole file.
    const Written written = writtenFile(run.Log, identification);
    QByteArray left = fileBytes(journal.path());
    if (!diskFills)
        left.truncate(qsizetype(at % uint32_t(left.size() + 1)));
    FUZZ_CHECK(written.bytes.startsWith(left));
    // The journal begins its file with the first reading.
    const qsizetype complete = run.Log.rowCount() > 0 ? written.bytes.size() : 0;
    if (diskFills) {
        FUZZ_CHECK(told == (left.size() < complete ? 1 : 0));
    }

    JournalRecovery found = recoverJournal(left);
    checkReadings(found, left);
    const auto whole = std::count_if(written.rowEnds.begin(), written.rowEnds.end(), [&](qint64 end) { return end <= left.size(); });
    FUZZ_CHECK(found.log.rowCount() == whole);
    FUZZ_CHECK(startsWith(run.Log, found.log));
    FUZZ_CHECK(found.wholeBytes
               == (whole > 0 ? written.rowEnds[std::size_t(whole - 1)] : (left.size() >= written.headerEnd ? written.headerEnd : 0)));
    if (whole == 0)
        return; // nothing to offer: the program drops such a journal
    FUZZ_CHECK(found.log.header(LogStore::Data1Column) == mainUnits && found.log.header(LogStore::Data2Column) == subUnits);

    // The next start takes the whole rows and goes on: the file is the log file of them all.
    QFile file(journal.path());
    FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(left) == left.size());
    file.close();
    LogRun resumed([&now] { return now; });
    const qint64 wholeBytes = found.wholeBytes;
    resumed.Log.replaceAll(std::move(found.log));
    FUZZ_CHECK(!journal.resume(resumed.Log, identification, wholeBytes));
    resumed.SetLogging(true, mainUnits, subUnits);
    FUZZ_CHECK(!journal.headersChanged(resumed.Log, identification));
    for (int i = 0; i < after; ++i) {
        appendReadings(resumed, in, now, 1);
        FUZZ_CHECK(!journal.append(resumed.Log, resumed.Log.LogCount() - 1, identification));
    }
    FUZZ_CHECK(fileBytes(journal.path()) == writtenFile(resumed.Log, identification).bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    if (data[0] % 2 == 0)
        readFile(input.sliced(1));
    else
        runJournal(input.sliced(1));
    return 0;
}
