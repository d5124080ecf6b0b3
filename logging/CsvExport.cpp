/*
 * Builds the log file's bytes line by line in UTF-16 little-endian, quoting fields only when
 * needed, and writes them to a device in blocks of about a megabyte. writeCsv puts the byte-order
 * mark first itself, while exportCsvFile leaves it to writeTextFile, which also keeps the previous
 * file as the backup. A given TaskProgress gets the row count as its total and the rows written as
 * done, and its cancel is checked once per block.
 */
#include "logging/CsvExport.h"

#include "common/Utf16TextFile.h"
#include "logging/BackgroundTask.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QtEndian>

namespace {

// Lines are handed to the device in blocks of about this many bytes.
constexpr qsizetype BlockBytes = 1 << 20;

// A separator, a double quote or a line end would split the field apart on reading unless it is
// quoted.
bool needsQuotes(QStringView text)
{
    for (const QChar c : text)
        if (c == u';' || c == u'"' || c == u'\r' || c == u'\n')
            return true;
    return false;
}

} // namespace

CsvLineWriter::CsvLineWriter(const ColumnOrder &order) : order_(order) {}

void CsvLineWriter::appendLatin1(const char *text, qsizetype size)
{
    const qsizetype at = bytes_.size();
    // Each byte becomes one little-endian code unit with a zero high byte, so "\r\n" becomes 0D 00
    // 0A 00.
    bytes_.resize(at + 2 * size);
    char *out = bytes_.data() + at;
    for (qsizetype i = 0; i < size; ++i) {
        out[2 * i] = text[i];
        out[2 * i + 1] = 0;
    }
}

void CsvLineWriter::appendText(QStringView text)
{
    // An empty field may have no characters at all to point at.
    if (text.isEmpty())
        return;
    const qsizetype at = bytes_.size();
    bytes_.resize(at + 2 * text.size());
    qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes_.data() + at);
}

void CsvLineWriter::appendField(QStringView text, bool quoted)
{
    if (!quoted) {
        appendText(text);
        return;
    }
    appendLatin1("\"", 1);
    // Copies up to and including each quote, then adds a second one, so a"b is written as "a""b".
    for (qsizetype from = 0;;) {
        const qsizetype quote = text.indexOf(u'"', from);
        appendText(text.sliced(from, (quote < 0 ? text.size() : quote + 1) - from));
        if (quote < 0)
            break;
        appendLatin1("\"", 1);
        from = quote + 1;
    }
    appendLatin1("\"", 1);
}

void CsvLineWriter::appendLineEnd()
{
    appendLatin1("\r\n", 2);
}

void CsvLineWriter::appendHeader(const LogStore &store, const QString &identification)
{
    appendLatin1("Data Log;", 9);
    appendField(identification, true);
    // The headers of the columns at positions 2 and 3 of the order.
    for (const int position : {2, 3}) {
        const QString units = store.header(order_[std::size_t(position)]);
        appendLatin1(";", 1);
        appendField(units, needsQuotes(units));
    }
    appendLineEnd();
}

void CsvLineWriter::appendRow(const LogStore &store, qsizetype row)
{
    for (std::size_t position = 0; position < order_.size(); ++position) {
        if (position > 0)
            appendLatin1(";", 1);
        const int column = order_[position];
        char number[LogStore::NumberCellChars];
        // A non-negative size means number text was written into the buffer. Otherwise the cell's
        // text is used, quoted as needed.
        if (const int size = store.writeNumberCellText(row, column, number); size >= 0) {
            appendLatin1(number, size);
        } else {
            const QString text = store.cellText(row, column);
            appendField(text, needsQuotes(text));
        }
    }
    appendLineEnd();
}

QString csvExportFileName(const QString &chosen)
{
    if (chosen.right(4).toLower() == QLatin1String(".csv"))
        return chosen;
    return chosen + QStringLiteral(".csv");
}

QString csvBackupPath(const QString &path)
{
    const QFileInfo file(path);
    // completeBaseName drops only the last extension, so a.b.csv gives a.b.BAK.
    return file.dir().filePath(file.completeBaseName() + QStringLiteral(".BAK"));
}

namespace {

// Every line of the file, after its byte-order mark.
bool writeCsvLines(QIODevice &device, const LogStore &store, const QString &identification, const ColumnOrder &order,
                   TaskProgress *progress)
{
    CsvLineWriter lines(order);
    lines.appendHeader(store, identification);
    const qsizetype rows = store.rowCount();
    if (progress)
        progress->total = rows;
    for (qsizetype row = 0; row < rows; ++row) {
        lines.appendRow(store, row);
        // Keeps collecting rows until a block's worth of bytes is buffered or the last row is in.
        if (lines.bytes().size() < BlockBytes && row + 1 < rows)
            continue;
        // Cancel is seen only here, before a block goes out; blocks already written stay on the
        // device.
        if (progress && progress->cancelled)
            return false;
        if (!Utf16Text::writeAll(device, lines.bytes()))
            return false;
        lines.clear();
        if (progress)
            progress->done = row + 1;
    }
    // The loop flushes at the last row, so bytes remain here only when there are no rows and just
    // the header is left.
    return lines.bytes().isEmpty() || Utf16Text::writeAll(device, lines.bytes());
}

} // namespace

bool writeCsv(QIODevice &device, const LogStore &store, const QString &identification, const ColumnOrder &order, TaskProgress *progress)
{
    return Utf16Text::writeAll(device, Utf16Text::ByteOrderMark) && writeCsvLines(device, store, identification, order, progress);
}

QString exportCsvFile(const QString &path, const LogStore &store, const QString &identification, const ColumnOrder &order,
                      TaskProgress *progress)
{
    // The file writer puts the byte-order mark first.
    return writeTextFile(path, csvBackupPath(path),
                         [&](QIODevice &device) { return writeCsvLines(device, store, identification, order, progress); });
}
