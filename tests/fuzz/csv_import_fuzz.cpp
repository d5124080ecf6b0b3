// The log file import: any bytes read as a file, and any text in every encoding the import reads.
//
// Input: byte 0 picks the order of the columns in a line (one of the 24, its value modulo 24) and the
// size of the pieces below (1 to 11 bytes, its value divided by 24, plus one); the rest is the file.
// Read as it is, the file gives no more rows than it has line feeds, every cell without blanks at
// its ends, the counters at the last time stamp, and the same log when it is read in two parts split
// near its middle (as large files are) and when its bytes come in pieces of that size (so that a
// character's bytes are cut wherever they can be); the log it gives, exported in that order, reads
// back as the same log and exports to the same bytes again; the statistics of its readings are
// finite, however large they are. The rest read as
// UTF-8 text gives the same log in UTF-16 little- and big-endian and UTF-8 with a byte-order mark,
// in UTF-8 without one (unless its first character would pass for one, or NUL characters for
// UTF-16) and, for ASCII text, in UTF-16 of either byte order without one.
#include "FuzzCheck.h"

#include "logging/CsvExport.h"
#include "logging/CsvImport.h"

#include <QBuffer>
#include <QByteArray>
#include <QStringEncoder>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

ColumnOrder orderNumber(int number)
{
    ColumnOrder order = NaturalColumnOrder;
    for (int i = 0; i < number; ++i)
        std::next_permutation(order.begin(), order.end());
    return order;
}

bool isBlank(QChar c)
{
    return c.unicode() <= u' ';
}

bool sameLog(const LogStore &a, const LogStore &b)
{
    if (a.rowCount() != b.rowCount())
        return false;
    for (int column = 0; column < LogStore::ColumnCount; ++column) {
        if (a.header(column) != b.header(column))
            return false;
        for (qsizetype row = 0; row < a.rowCount(); ++row)
            if (a.cellText(row, column) != b.cellText(row, column) || a.cellNumber(row, column) != b.cellNumber(row, column))
                return false;
    }
    return true;
}

QByteArray exported(const LogStore &log, const ColumnOrder &order)
{
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    FUZZ_CHECK(writeCsv(file, log, QStringLiteral("ORVELTRON, K472, 0, 1.01"), order));
    return file.data();
}

QByteArray encoded(const QString &text, QStringConverter::Encoding encoding, bool byteOrderMark)
{
    QStringEncoder encode(encoding, byteOrderMark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encode(text);
}

void checkFile(QByteArrayView file, const ColumnOrder &order, qsizetype piece)
{
    const CsvImport back = readCsvLog(file, order);
    const LogStore &log = back.log;
    FUZZ_CHECK(back.readings == log.rowCount());
    FUZZ_CHECK(log.rowCount() <= file.count('\n'));
    FUZZ_CHECK(log.LogSaved && log.RunStartCount == 0);
    const double lastTime = log.rowCount() > 0 ? log.cellNumber(log.rowCount() - 1, LogStore::TimeStampColumn).value_or(0) : 0;
    FUZZ_CHECK(log.ElapsedOffset == lastTime && log.LastElapsed == lastTime);
    for (qsizetype row = 0; row < log.rowCount(); ++row)
        for (int column = 0; column < LogStore::ColumnCount; ++column) {
            const QString text = log.cellText(row, column);
            FUZZ_CHECK(text.isEmpty() || (!isBlank(text.front()) && !isBlank(text.back())));
        }

    // Any finite readings give finite statistics: a finite mean, and a finite deviation unless the
    // readings span more than the doubles do.
    for (const PointSeries *series : {&back.points.main, &back.points.second})
        for (const LogSummary &summary : {series->summary(), series->summary(-1e300, 1e300)}) {
            FUZZ_CHECK(std::isfinite(summary.mean()));
            const std::optional<double> deviation = summary.standardDeviation();
            FUZZ_CHECK(!deviation || std::isfinite(*deviation) || !std::isfinite(summary.max - summary.min));
        }

    // Read in two parts, split near the middle, it gives the same log.
    const CsvImport parted = readCsvLogInParts(file, file.size() / 2, order);
    FUZZ_CHECK(parted.readings == back.readings && parted.noReadingsReason == back.noReadingsReason
               && parted.lastLineIncomplete == back.lastLineIncomplete && sameLog(parted.log, log));

    // Its bytes in pieces of any size give the same log.
    CsvLogReader reader(order);
    for (qsizetype at = 0; at < file.size(); at += piece)
        reader.add(file.sliced(at, std::min(piece, file.size() - at)));
    const CsvImport pieces = reader.finish();
    FUZZ_CHECK(pieces.readings == back.readings && pieces.noReadingsReason == back.noReadingsReason
               && pieces.lastLineIncomplete == back.lastLineIncomplete && sameLog(pieces.log, log));

    const QByteArray written = exported(log, order);
    const CsvImport again = readCsvLog(written, order);
    FUZZ_CHECK(sameLog(again.log, log));
    FUZZ_CHECK(exported(again.log, order) == written);
}

void checkEncodings(const QString &text, const ColumnOrder &order)
{
    const CsvImport own = readCsvLog(encoded(text, QStringConverter::Utf16LE, true), order);
    FUZZ_CHECK(own.log.rowCount() <= text.count(u'\n'));
    const auto readsTheSame = [&](QStringConverter::Encoding encoding, bool byteOrderMark) {
        FUZZ_CHECK(sameLog(readCsvLog(encoded(text, encoding, byteOrderMark), order).log, own.log));
    };
    readsTheSame(QStringConverter::Utf16BE, true);
    readsTheSame(QStringConverter::Utf8, true);
    if (!text.contains(QChar(0)) && !text.startsWith(QChar(0xFEFF)))
        readsTheSame(QStringConverter::Utf8, false);
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0 && c.unicode() < 0x80; })) {
        readsTheSame(QStringConverter::Utf16LE, false);
        readsTheSame(QStringConverter::Utf16BE, false);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const ColumnOrder order = orderNumber(data[0] % 24);
    const qsizetype piece = 1 + data[0] / 24;
    const QByteArrayView file(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    checkFile(file, order, piece);
    checkEncodings(QString::fromUtf8(file), order);
    return 0;
}
