#include "logging/JournalRecovery.h"

#include "logging/BackgroundTask.h"

#include <QFile>
#include <QList>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>

namespace {

// The file is read in blocks of this size, so a large journal never sits in memory whole.
constexpr qsizetype BlockBytes = 1 << 20;
// No line the journal writes for a reading is longer: four numbers of at most 24 characters.
constexpr qsizetype MaxRowUnits = 128;
constexpr char16_t ByteOrderMark = 0xFEFF;

using RowCells = std::array<LogCell, LogStore::ColumnCount>;

// What the header line says: the meter's identification and the units.
struct UnitHeaders {
    QString identification, main, second;
};

struct HeaderField {
    QString text;
    bool quoted = false;
};

// Splits the header line at ";" outside double quotes, as the journal writes it: a quoted field
// is quoted whole, a double quote inside it written twice; an unquoted field holds no double
// quote and no line end. Nothing for a line of any other form.
std::optional<QList<HeaderField>> headerFields(QStringView line)
{
    QList<HeaderField> fields;
    for (qsizetype i = 0;;) {
        HeaderField field;
        if (i < line.size() && line[i] == u'"') {
            field.quoted = true;
            for (++i;; ++i) {
                if (i == line.size())
                    return std::nullopt;
                if (line[i] != u'"') {
                    field.text += line[i];
                } else if (i + 1 < line.size() && line[i + 1] == u'"') {
                    field.text += u'"';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        } else {
            qsizetype end = line.indexOf(u';', i);
            if (end < 0)
                end = line.size();
            const QStringView text = line.sliced(i, end - i);
            if (text.contains(u'"') || text.contains(u'\r') || text.contains(u'\n'))
                return std::nullopt;
            field.text = text.toString();
            i = end;
        }
        fields.append(field);
        if (i == line.size())
            return fields;
        if (line[i] != u';')
            return std::nullopt;
        ++i;
    }
}

// The identification and units of a header line (without its line feed): "Data Log", the
// identification in double quotes, the units of the main and of the 2nd readings, then CR.
std::optional<UnitHeaders> headerUnits(QStringView line)
{
    if (!line.endsWith(u'\r'))
        return std::nullopt;
    const std::optional<QList<HeaderField>> fields = headerFields(line.chopped(1));
    if (!fields || fields->size() != 4)
        return std::nullopt;
    const HeaderField &title = fields->at(0), &identification = fields->at(1);
    if (title.quoted || title.text != QLatin1String("Data Log") || !identification.quoted)
        return std::nullopt;
    return UnitHeaders{identification.text, fields->at(2).text, fields->at(3).text};
}

bool isId(const LogCell &cell)
{
    return cell.isNumber() && cell.value() >= 1 && cell.value() == std::floor(cell.value());
}

bool isReading(const LogCell &cell)
{
    return cell.isNumber() || cell.textValue() == QLatin1String("--");
}

// The cells of a reading's line (without its CR LF); nothing when the line is not one.
std::optional<RowCells> rowCells(std::string_view line)
{
    RowCells cells;
    std::size_t at = 0;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const bool last = c + 1 == cells.size();
        const std::size_t end = last ? line.size() : line.find(';', at);
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view text = line.substr(at, end - at);
        if (last && text.find(';') != std::string_view::npos)
            return std::nullopt;
        cells[c] = LogCell::fromText(QLatin1StringView(text.data(), qsizetype(text.size())));
        at = end + 1;
    }
    if (!isId(cells[LogStore::IndexColumn]) || !cells[LogStore::TimeStampColumn].isNumber() || !isReading(cells[LogStore::Data1Column])
        || !isReading(cells[LogStore::Data2Column]))
        return std::nullopt;
    return cells;
}

} // namespace

// One pass over the journal's bytes as they come, a line at a time: first the header line, then
// the readings.
class JournalScanner {
public:
    JournalScanner(TaskProgress *progress, qint64 total) : progress_(progress)
    {
        if (progress_)
            progress_->total = total;
    }

    void feed(QByteArrayView bytes);
    JournalRecovery finish();

private:
    enum Part { Header, Rows, Foreign };

    char16_t unit(qsizetype i) const { return char16_t(uchar(pending_[2 * i]) | uchar(pending_[2 * i + 1]) << 8); }
    void scanHeader();
    void scanRows();
    void takeRow(qsizetype begin, qsizetype end);
    void consume(qsizetype units);

    TaskProgress *progress_;
    qint64 read_ = 0;
    Part part_ = Header;
    QByteArray pending_;    // the bytes after the last whole line
    qint64 pendingAt_ = 0;  // where they begin in the file
    qsizetype scanned_ = 0; // code units of pending_ already looked at
    bool quoted_ = false;   // the header line's scan is inside double quotes
    bool longLine_ = false; // the start of the line was let go: it is too long to be a reading
    UnitHeaders units_;
    JournalRecovery result_;
};

void JournalScanner::feed(QByteArrayView bytes)
{
    read_ += bytes.size();
    if (progress_)
        progress_->done = read_;
    if (part_ == Foreign)
        return;
    pending_.append(bytes);
    if (part_ == Header)
        scanHeader();
    if (part_ == Rows)
        scanRows();
}

void JournalScanner::consume(qsizetype units)
{
    pending_.remove(0, 2 * units);
    pendingAt_ += 2 * units;
}

void JournalScanner::scanHeader()
{
    const qsizetype size = pending_.size() / 2;
    if (scanned_ == 0) {
        if (size == 0)
            return;
        if (unit(0) != ByteOrderMark) {
            part_ = Foreign;
            pending_.clear();
            return;
        }
        scanned_ = 1;
    }
    // The line ends at the first line feed outside double quotes (a quoted field may hold one).
    for (; scanned_ < size; ++scanned_) {
        const char16_t c = unit(scanned_);
        if (c == u'"')
            quoted_ = !quoted_;
        else if (c == u'\n' && !quoted_)
            break;
    }
    if (scanned_ == size)
        return;
    QString line(scanned_ - 1, Qt::Uninitialized);
    for (qsizetype i = 1; i < scanned_; ++i)
        line[i - 1] = QChar(unit(i));
    const std::optional<UnitHeaders> units = headerUnits(line);
    if (!units) {
        part_ = Foreign;
        pending_.clear();
        return;
    }
    units_ = *units;
    part_ = Rows;
    consume(scanned_ + 1);
    scanned_ = 0;
    result_.wholeBytes = pendingAt_;
}

void JournalScanner::scanRows()
{
    const qsizetype size = pending_.size() / 2;
    qsizetype lineStart = 0;
    for (qsizetype i = scanned_; i < size; ++i) {
        if (unit(i) != u'\n')
            continue;
        takeRow(lineStart, i);
        lineStart = i + 1;
        longLine_ = false;
        result_.wholeBytes = pendingAt_ + 2 * lineStart;
    }
    consume(lineStart);
    scanned_ = size - lineStart;
    if (scanned_ > MaxRowUnits) {
        longLine_ = true;
        consume(scanned_);
        scanned_ = 0;
    }
}

void JournalScanner::takeRow(qsizetype begin, qsizetype end)
{
    if (longLine_ || end - begin < 1 || end - begin > MaxRowUnits || unit(end - 1) != u'\r')
        return;
    std::array<char, MaxRowUnits> text;
    const qsizetype size = end - 1 - begin;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = unit(begin + i);
        if (c <= u' ' || c > u'~')
            return;
        text[std::size_t(i)] = char(c);
    }
    if (const std::optional<RowCells> cells = rowCells(std::string_view(text.data(), std::size_t(size))))
        result_.log.appendRow(*cells);
}

JournalRecovery JournalScanner::finish()
{
    LogStore &log = result_.log;
    log.setUnitHeaders(units_.main, units_.second);
    result_.identification = units_.identification;
    if (log.rowCount() > 0) {
        const double last = log.cellNumber(log.rowCount() - 1, LogStore::TimeStampColumn).value_or(0);
        log.LastElapsed = last;
        log.ElapsedOffset = last;
    }
    log.LogSaved = false;
    return std::move(result_);
}

JournalReader::JournalReader(TaskProgress *progress, qint64 total) : scanner_(std::make_unique<JournalScanner>(progress, total)) {}

JournalReader::~JournalReader() = default;

void JournalReader::add(QByteArrayView bytes)
{
    scanner_->feed(bytes);
}

JournalRecovery JournalReader::finish()
{
    return scanner_->finish();
}

JournalRecovery recoverJournal(QByteArrayView bytes, TaskProgress *progress)
{
    JournalReader reader(progress, bytes.size());
    reader.add(bytes);
    return reader.finish();
}

JournalRecovery recoverJournalFile(const QString &path, TaskProgress *progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    JournalReader reader(progress, file.size());
    QByteArray block(BlockBytes, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(block.data(), block.size());
        if (got < 0)
            return {};
        if (got == 0)
            break;
        reader.add(QByteArrayView(block).first(got));
    }
    return reader.finish();
}
