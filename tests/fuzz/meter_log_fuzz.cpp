// The meter's log as its reply to "LOG?" brings it, parsed as it arrives.
//
// Input: byte 0 says how many of the next bytes give the sizes of the pieces the reply arrives in
// (its value modulo 8; each size byte is a piece of 1 to 256 bytes, used in turn); the rest is the
// reply. Whatever the pieces, the rows are those of the reply fed whole: one per comma-separated
// record that holds more than blanks, its time stamp "--", its identifier and value without
// blanks, its units never empty, no cell holding a comma or blanks at its ends; the count and the
// trace follow the rows.
#include "FuzzCheck.h"

#include "logging/MeterLogParser.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <algorithm>
#include <cstdint>

namespace {

LogStore parsedWhole(QByteArrayView reply)
{
    MeterLogParser parser;
    parser.feed(reply);
    parser.finish();
    FUZZ_CHECK(parser.traceLines().size() == std::min<qsizetype>(parser.records(), MeterLogParser::TracedRecords));
    for (qsizetype i = 0; i < parser.traceLines().size(); ++i)
        FUZZ_CHECK(parser.traceLines()[i].startsWith(QStringLiteral("Record %1: '").arg(i + 1)));
    const qsizetype records = parser.records();
    LogStore log = parser.takeLog();
    FUZZ_CHECK(log.rowCount() == records);
    return log;
}

LogStore parsedInPieces(QByteArrayView reply, QByteArrayView sizes)
{
    MeterLogParser parser;
    for (qsizetype at = 0, piece = 0; at < reply.size(); ++piece) {
        const qsizetype size = std::min(qsizetype(uint8_t(sizes[piece % sizes.size()])) + 1, reply.size() - at);
        parser.feed(reply.sliced(at, size));
        at += size;
    }
    parser.finish();
    return parser.takeLog();
}

bool isBlank(QChar c)
{
    return c.unicode() <= u' ';
}

// The records that hold more than blanks, counted on their own.
qsizetype recordsIn(QByteArrayView reply)
{
    qsizetype records = 0;
    for (const QByteArray &record : QByteArray(reply.data(), reply.size()).split(','))
        if (std::any_of(record.begin(), record.end(), [](char c) { return uchar(c) > ' '; }))
            ++records;
    return records;
}

void checkCells(const LogStore &log, qsizetype row)
{
    FUZZ_CHECK(log.cellText(row, LogStore::TimeStampColumn) == QStringLiteral("--"));
    FUZZ_CHECK(!log.cellText(row, LogStore::Data2Column).isEmpty());
    for (const int column : {LogStore::IndexColumn, LogStore::Data1Column})
        FUZZ_CHECK(!log.cellText(row, column).contains(u' '));
    for (int column = 0; column < LogStore::ColumnCount; ++column) {
        const QString text = log.cellText(row, column);
        FUZZ_CHECK(!text.contains(u','));
        FUZZ_CHECK(text.isEmpty() || (!isBlank(text.front()) && !isBlank(text.back())));
    }
}

bool sameRows(const LogStore &a, const LogStore &b)
{
    if (a.rowCount() != b.rowCount())
        return false;
    for (qsizetype row = 0; row < a.rowCount(); ++row)
        for (int column = 0; column < LogStore::ColumnCount; ++column)
            if (a.cellText(row, column) != b.cellText(row, column) || a.cellNumber(row, column) != b.cellNumber(row, column))
                return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    if (input.isEmpty())
        return 0;
    const qsizetype sizeBytes = std::min(qsizetype(uint8_t(input[0]) % 8), input.size() - 1);
    const QByteArrayView sizes = input.sliced(1, sizeBytes);
    const QByteArrayView reply = input.sliced(1 + sizeBytes);

    const LogStore whole = parsedWhole(reply);
    FUZZ_CHECK(whole.rowCount() == recordsIn(reply));
    FUZZ_CHECK(whole.header(LogStore::Data1Column) == QStringLiteral("Values"));
    FUZZ_CHECK(whole.header(LogStore::Data2Column) == QStringLiteral("Units"));
    for (qsizetype row = 0; row < whole.rowCount(); ++row)
        checkCells(whole, row);
    if (!sizes.isEmpty())
        FUZZ_CHECK(sameRows(parsedInPieces(reply, sizes), whole));
    return 0;
}
