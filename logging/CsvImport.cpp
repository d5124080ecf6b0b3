#include "logging/CsvImport.h"

#include "logging/BackgroundTask.h"

#include <QFile>
#include <QtEndian>
#include <string>

namespace {

constexpr int LinesPerProgress = 1000;

bool isBlank(char16_t c)
{
    return c <= u' ';
}

QStringView trimmed(QStringView text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin].unicode()))
        ++begin;
    while (end > begin && isBlank(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

// A file's text: its bytes themselves when they are UTF-16 in this machine's byte order, else
// converted.
struct FileText {
    QStringView inPlace;
    QString decoded;
    QStringView text() const { return decoded.isNull() ? inPlace : QStringView(decoded); }
};

FileText utf16Text(QByteArrayView body, bool bigEndian)
{
    const qsizetype units = body.size() / 2;
    const bool native = bigEndian == (Q_BYTE_ORDER == Q_BIG_ENDIAN);
    if (native && quintptr(body.data()) % alignof(char16_t) == 0)
        return {QStringView(reinterpret_cast<const char16_t *>(body.data()), units), {}};
    QString text(units, Qt::Uninitialized);
    if (bigEndian)
        qFromBigEndian<char16_t>(body.data(), units, text.data());
    else
        qFromLittleEndian<char16_t>(body.data(), units, text.data());
    return {{}, text};
}

// The text of a file's bytes, by its byte-order mark or, without one, by where the zero bytes of
// its start lie (UTF-16 text of the program's kind has one in every other byte).
FileText fileText(QByteArrayView bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return utf16Text(bytes.sliced(2), false);
    if (bytes.startsWith("\xFE\xFF"))
        return utf16Text(bytes.sliced(2), true);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {{}, QString::fromUtf8(bytes.sliced(3))};
    const qsizetype sample = std::min<qsizetype>(bytes.size(), 4096);
    qsizetype zerosAtEven = 0, zerosAtOdd = 0;
    for (qsizetype i = 0; i < sample; ++i)
        if (bytes[i] == 0)
            ++(i % 2 ? zerosAtOdd : zerosAtEven);
    if (zerosAtOdd > sample / 8 && zerosAtOdd > zerosAtEven)
        return utf16Text(bytes, false);
    if (zerosAtEven > sample / 8)
        return utf16Text(bytes, true);
    return {{}, QString::fromUtf8(bytes)};
}

// One pass over the text, a code unit at a time, filling the log line by line.
class CsvScanner {
public:
    CsvScanner(const ColumnOrder &order, TaskProgress *progress, qint64 bytesPerUnit)
        : order_(order), progress_(progress), bytesPerUnit_(bytesPerUnit)
    {
    }

    CsvImport scan(QStringView text);

private:
    void storeField(QStringView field);
    void endLine();

    const ColumnOrder &order_;
    TaskProgress *progress_;
    qint64 bytesPerUnit_;
    CsvImport result_;
    QString units_[2];
    std::array<LogCell, LogStore::ColumnCount> cells_{};
    qsizetype line_ = 0;
    int field_ = 0;
};

void CsvScanner::storeField(QStringView field)
{
    const QStringView text = trimmed(field);
    const int position = field_++;
    if (position >= LogStore::ColumnCount)
        return;
    const int column = order_[std::size_t(position)];
    if (line_ > 0)
        cells_[std::size_t(column)] = LogCell::fromText(text);
    else if (position >= 2 && (column == LogStore::Data1Column || column == LogStore::Data2Column))
        units_[column - LogStore::Data1Column] = text.toString(); // the headers of positions 2 and 3
}

void CsvScanner::endLine()
{
    if (line_ > 0) {
        result_.log.appendRow(cells_);
        cells_.fill({});
    }
    ++line_;
    field_ = 0;
}

CsvImport CsvScanner::scan(QStringView text)
{
    const char16_t *chars = text.utf16();
    const qsizetype size = text.size();
    qsizetype fieldStart = 0;
    // A field that held a double quote is put together here; other fields are slices of the text.
    std::u16string assembled;
    bool assembling = false;
    bool quoted = false;
    const auto fieldText = [&](qsizetype end) {
        if (!assembling)
            return QStringView(chars + fieldStart, end - fieldStart);
        assembled.append(chars + fieldStart, chars + end);
        return QStringView(assembled);
    };
    const auto nextField = [&](qsizetype from) {
        fieldStart = from;
        assembling = false;
        assembled.clear();
    };

    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i];
        if (c == u'"') {
            if (!assembling) {
                assembled.assign(chars + fieldStart, chars + i);
                assembling = true;
            } else {
                assembled.append(chars + fieldStart, chars + i);
            }
            if (quoted && i + 1 < size && chars[i + 1] == u'"') {
                assembled.push_back(u'"');
                ++i;
            } else {
                quoted = !quoted;
            }
            fieldStart = i + 1;
        } else if (quoted) {
            continue;
        } else if (c == u';') {
            storeField(fieldText(i));
            nextField(i + 1);
        } else if (c == u'\n') {
            storeField(fieldText(i));
            nextField(i + 1);
            endLine();
            if (progress_ && line_ % LinesPerProgress == 0)
                progress_->done = qint64(i) * bytesPerUnit_;
        }
    }
    // A last line without its line end counts when there is more than blanks on it.
    const QStringView rest = fieldText(size);
    if (field_ > 0 || !trimmed(rest).isEmpty()) {
        storeField(rest);
        endLine();
    }

    LogStore &log = result_.log;
    log.setUnitHeaders(units_[0], units_[1]);
    result_.readings = log.rowCount();
    const double offset = log.rowCount() > 0 ? log.cellNumber(log.rowCount() - 1, LogStore::TimeStampColumn).value_or(0) : 0;
    log.ElapsedOffset = offset;
    log.LastElapsed = offset;
    log.LogSaved = true;
    return std::move(result_);
}

} // namespace

CsvImport readCsvLog(QByteArrayView bytes, const ColumnOrder &order, TaskProgress *progress)
{
    if (progress)
        progress->total = bytes.size();
    const FileText file = fileText(bytes);
    const QStringView text = file.text();
    const qint64 bytesPerUnit = text.isEmpty() ? 1 : std::max<qint64>(1, bytes.size() / text.size());
    return CsvScanner(order, progress, bytesPerUnit).scan(text);
}

CsvFileImport importCsvFile(const QString &path, const ColumnOrder &order, TaskProgress *progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {CsvFileImport::CannotOpen, {}};
    const qint64 size = file.size();
    if (progress)
        progress->total = size;
    QByteArray bytes;
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc &) {
        return {CsvFileImport::CannotRead, {}};
    }
    if (file.read(bytes.data(), size) != size)
        return {CsvFileImport::CannotRead, {}};
    file.close();
    return {CsvFileImport::Read, readCsvLog(bytes, order, progress)};
}
