/*
 * Formats rows of a LogStore as stream lines and writes them to a file descriptor. begin resets
 * the row cursor, takes the serial number from the identification and, for CSV, writes the header.
 * Each append then formats every row from the cursor up to the store's current row count and
 * writes them in one call. The first failed write sets error_, after which append returns false
 * and finish reports the failure.
 */
#include "cli/StreamOutput.h"

#include "cli/InfluxLine.h"
#include "cli/ReadingUnits.h"
#include "common/NumberText.h"
#include "logging/CsvExport.h"
#include "logging/LogStore.h"

#include <QDateTime>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// The log file's bytes of one line as UTF-8, its CR LF as LF.
QByteArray utf8Line(const QByteArray &utf16Line)
{
    // The CSV writer yields UTF-16LE text ending in CR LF; chop(2) drops those two characters
    // before LF is appended.
    QString line = QStringDecoder(QStringConverter::Utf16LE).decode(utf16Line);
    line.chop(2);
    return line.toUtf8() + '\n';
}

void appendJsonString(QByteArray &out, const QString &text)
{
    out += '"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c.unicode() < 0x20)
                out += QByteArray("\\u00") + QByteArray::number(c.unicode(), 16).rightJustified(2, '0');
            else
                out += QString(c).toUtf8();
        }
    }
    out += '"';
}

void appendJsonNumber(QByteArray &out, std::optional<double> value)
{
    // An absent value becomes null rather than an empty field, so every key always has a JSON
    // value.
    if (!value) {
        out += "null";
        return;
    }
    char text[GeneralNumberChars];
    out.append(text, writeGeneralNumberText(*value, text));
}

} // namespace

QByteArray csvStreamHeader(const LogStore &store, const QString &identification)
{
    CsvLineWriter lines;
    lines.appendHeader(store, identification);
    return utf8Line(lines.bytes());
}

QByteArray csvStreamLine(const LogStore &store, qsizetype row)
{
    CsvLineWriter lines;
    lines.appendRow(store, row);
    return utf8Line(lines.bytes());
}

QByteArray utcTimeText(qint64 utcMs)
{
    return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC).toString(Qt::ISODateWithMs).toLatin1();
}

QByteArray jsonLine(const LogStore &store, qsizetype row, qint64 utcMs)
{
    QByteArray out = "{\"id\":";
    const std::optional<double> id = store.cellNumber(row, LogStore::IndexColumn);
    // An index that is not a number is kept as a JSON string rather than lost as null.
    if (id)
        appendJsonNumber(out, id);
    else
        appendJsonString(out, store.cellText(row, LogStore::IndexColumn));
    out += ",\"time\":";
    appendJsonNumber(out, store.cellNumber(row, LogStore::TimeStampColumn));
    out += ",\"utc\":\"";
    out += utcTimeText(utcMs);
    out += '"';
    // Both data columns get the same three keys, prefixed "main" and "second", with their units
    // taken from the column's header.
    for (const auto &[column, name] : {std::pair{LogStore::Data1Column, "main"}, std::pair{LogStore::Data2Column, "second"}}) {
        const std::optional<double> value = store.cellNumber(row, column);
        out += ",\"";
        out += name;
        out += "\":";
        appendJsonNumber(out, value);
        out += ",\"";
        out += name;
        out += "_units\":";
        appendJsonString(out, store.header(column));
        out += ",\"";
        out += name;
        out += value ? "_valid\":true" : "_valid\":false";
    }
    out += "}\n";
    return out;
}

StreamOutput::StreamOutput(int fileHandle, Format format) : fd_(fileHandle), format_(format) {}

bool StreamOutput::write(const QByteArray &bytes)
{
    for (const char *at = bytes.constData(), *end = at + bytes.size(); at < end;) {
        // write may accept only part of the buffer, so the loop advances by what was written.
        // EINTR retries, while any other failure or a zero return stops with the errno text.
        const ssize_t written = ::write(fd_, at, std::size_t(end - at));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error_ = QStringLiteral("Cannot write to standard output: ") + QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        at += written;
    }
    return true;
}

bool StreamOutput::begin(const LogStore &store, const QString &identification)
{
    next_ = 0;
    meter_ = meterSerial(identification);
    // JSON lines and line protocol have no header, so begin succeeds at once for them.
    return format_ != Format::Csv || write(csvStreamHeader(store, identification));
}

bool StreamOutput::append(const LogStore &store, qint64 loggedAtMs)
{
    // After a failed write, nothing more is formatted or written.
    if (!error_.isEmpty())
        return false;
    QByteArray lines;
    // next_ is the first row not yet written, so repeated calls emit only the rows appended since.
    // Every row in one call gets the same loggedAtMs.
    for (; next_ < store.rowCount(); ++next_) {
        switch (format_) {
        case Format::Csv:
            lines += csvStreamLine(store, next_);
            break;
        case Format::JsonLines:
            lines += jsonLine(store, next_, loggedAtMs);
            break;
        case Format::Influx:
            lines += influxLine(store, next_, meter_, loggedAtMs);
            break;
        }
    }
    // When no row was added, no write call is made.
    return lines.isEmpty() || write(lines);
}
