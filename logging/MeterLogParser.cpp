/*
 * Splits the meter's log reply into records that each end at a comma. A record split across pieces
 * waits in partial_ until its comma arrives. Each record becomes a log row, and a graph point too
 * when its value column reads as a number. feed takes pieces of any size, finish stores the tail,
 * and then takeLog and takePoints hand over the results by move.
 */
#include "logging/MeterLogParser.h"

#include <QLatin1StringView>
#include <algorithm>

namespace {

bool isBlank(char c)
{
    // Every control character and the space count as blank, because the comparison is on the
    // unsigned byte; bytes above 127 are not blank.
    return uchar(c) <= ' ';
}

QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// count characters from position (counted from 1; 0 counts as 1), trimmed; nothing for a count
// below 1.
QLatin1StringView cut(QByteArrayView text, qsizetype position, qsizetype count)
{
    const qsizetype start = std::max<qsizetype>(position, 1) - 1;
    if (count < 1 || start >= text.size())
        return {};
    return QLatin1StringView(trimmed(text.sliced(start, std::min(count, text.size() - start))));
}

} // namespace

MeterLogParser::MeterLogParser()
{
    log_.setUnitHeaders(QStringLiteral("Values"), QStringLiteral("Units"));
}

void MeterLogParser::feed(QByteArrayView bytes)
{
    for (;;) {
        const qsizetype comma = bytes.indexOf(',');
        if (comma < 0) {
            partial_.append(bytes);
            return;
        }
        // With nothing pending, the record is read straight from the incoming bytes without going
        // through partial_.
        if (partial_.isEmpty()) {
            storeRecord(bytes.first(comma));
        } else {
            partial_.append(bytes.first(comma));
            storeRecord(partial_);
            partial_.clear();
        }
        bytes = bytes.sliced(comma + 1);
    }
}

void MeterLogParser::finish(bool cutShort)
{
    // A reply that was cut short drops its unfinished tail. The buffer is cleared either way, so a
    // later feed starts a fresh record.
    if (!cutShort)
        storeRecord(partial_);
    partial_.clear();
}

void MeterLogParser::storeRecord(QByteArrayView received)
{
    const QByteArrayView record = trimmed(received);
    if (record.isEmpty())
        return;
    // The last blank of the first run of blanks and of the second, counted from 1.
    qsizetype p1 = 0, p2 = 0;
    // For "ID  5.0 V", p1 becomes 4 and p2 becomes 8, so the cuts below give "ID", "5.0" and "V"
    // once trimmed.
    for (qsizetype i = 1; i < record.size() && p2 == 0; ++i) {
        if (record[i - 1] == ' ' && record[i] != ' ')
            (p1 == 0 ? p1 : p2) = i;
    }
    log_.appendTextRow({cut(record, 1, p1 - 1), QLatin1StringView("--"), cut(record, p1, p2 - p1), cut(record, p2, record.size())});
    // n is the 1-based record number, which is also the x of the record's point. The new count is
    // stored only after the row and the point exist.
    const qsizetype n = records_.load(std::memory_order_relaxed) + 1;
    // Row n - 1 is the zero-based row just appended. A value that does not read as a number still
    // gets a row, but no point.
    if (double value = 0; log_.readNumber(n - 1, LogStore::Data1Column, value))
        values_.add({double(n), value});
    records_.store(n, std::memory_order_relaxed);
    if (n <= TracedRecords)
        trace_ << QStringLiteral("Record ") + QString::number(n) + QStringLiteral(": '") + QLatin1StringView(record) + QLatin1Char('\'');
}

LogStore MeterLogParser::takeLog()
{
    // Moves the log out, so only the first call after finish gets the rows.
    return std::move(log_);
}

LogPoints MeterLogParser::takePoints()
{
    // Points are keyed by record number, and the second series is left empty.
    return {std::move(values_), PointSeries(), PointKey::RecordNumber};
}
