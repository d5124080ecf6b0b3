#include "logging/CsvImport.h"

#include "common/SpecialFile.h"
#include "logging/BackgroundTask.h"

#include <QFile>
#include <QStringDecoder>
#include <optional>
#include <string>

namespace {

// The file is read and decoded in blocks of this size, so a large file never sits in memory whole.
constexpr qsizetype BlockBytes = 1 << 20;
// Without a byte-order mark, the encoding is told from this many bytes of the start.
constexpr qsizetype SampleBytes = 4096;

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

// The encoding of a file, by its byte-order mark or, without one, by where the zero bytes of its
// start lie (UTF-16 text of the program's kind has one in every other byte); and the length of
// the mark.
std::pair<QStringConverter::Encoding, qsizetype> encodingOf(QByteArrayView start)
{
    if (start.startsWith("\xFF\xFE"))
        return {QStringConverter::Utf16LE, 2};
    if (start.startsWith("\xFE\xFF"))
        return {QStringConverter::Utf16BE, 2};
    if (start.startsWith("\xEF\xBB\xBF"))
        return {QStringConverter::Utf8, 3};
    const qsizetype sample = std::min(start.size(), SampleBytes);
    qsizetype zerosAtEven = 0, zerosAtOdd = 0;
    for (qsizetype i = 0; i < sample; ++i)
        if (start[i] == 0)
            ++(i % 2 ? zerosAtOdd : zerosAtEven);
    if (zerosAtOdd > sample / 8 && zerosAtOdd > zerosAtEven)
        return {QStringConverter::Utf16LE, 0};
    if (zerosAtEven > sample / 8)
        return {QStringConverter::Utf16BE, 0};
    return {QStringConverter::Utf8, 0};
}

// One pass over the text, a code unit at a time, filling the log line by line. The text comes in
// pieces of whole lines; a field may go on into the next piece only inside double quotes.
class CsvScanner {
public:
    explicit CsvScanner(const ColumnOrder &order) : order_(order) {}

    void feed(QStringView text);
    // The text has ended.
    CsvImport finish();

private:
    void storeField(QStringView field);
    void endLine();

    const ColumnOrder &order_;
    CsvImport result_;
    QString units_[2];
    std::array<LogCell, LogStore::ColumnCount> cells_{};
    qsizetype line_ = 0;
    int field_ = 0;
    int previousFields_ = 0; // the fields of the last line with text, the header included
    bool lineHasText_ = false;
    qsizetype blankLines_ = 0; // blank lines not yet followed by a line with text
    bool separated_ = false;   // a line after the header held a ";"
    bool quoted_ = false;
    // A field that held a double quote, or went on from the last piece, is put together here;
    // other fields are slices of the text.
    std::u16string assembled_;
    bool assembling_ = false;
};

void CsvScanner::storeField(QStringView field)
{
    const QStringView text = trimmed(field);
    const int position = field_++;
    lineHasText_ = lineHasText_ || position > 0 || !text.isEmpty();
    separated_ = separated_ || (line_ > 0 && position > 0);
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
    if (line_ > 0 && !lineHasText_) {
        ++blankLines_;
    } else if (line_ > 0) {
        // Blank lines count only where a line with text follows.
        for (; blankLines_ > 0; --blankLines_)
            result_.log.appendRow({});
        result_.log.appendRow(cells_);
        cells_.fill({});
    }
    if (lineHasText_ || line_ == 0)
        previousFields_ = field_;
    ++line_;
    field_ = 0;
    lineHasText_ = false;
}

void CsvScanner::feed(QStringView text)
{
    const char16_t *chars = text.utf16();
    const qsizetype size = text.size();
    qsizetype fieldStart = 0;
    const auto fieldText = [&](qsizetype end) {
        if (!assembling_)
            return QStringView(chars + fieldStart, end - fieldStart);
        assembled_.append(chars + fieldStart, chars + end);
        return QStringView(assembled_);
    };
    const auto nextField = [&](qsizetype from) {
        fieldStart = from;
        assembling_ = false;
        assembled_.clear();
    };

    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i];
        if (c == u'"') {
            assembled_.append(chars + fieldStart, chars + i);
            assembling_ = true;
            if (quoted_ && i + 1 < size && chars[i + 1] == u'"') {
                assembled_.push_back(u'"');
                ++i;
            } else {
                quoted_ = !quoted_;
            }
            fieldStart = i + 1;
        } else if (quoted_) {
            continue;
        } else if (c == u';') {
            storeField(fieldText(i));
            nextField(i + 1);
        } else if (c == u'\n') {
            storeField(fieldText(i));
            nextField(i + 1);
            endLine();
        }
    }
    // The field goes on in the next piece.
    assembled_.append(chars + fieldStart, chars + size);
    assembling_ = true;
}

CsvImport CsvScanner::finish()
{
    // A last line without its line end counts when there is more than blanks on it, unless it has
    // fewer fields than the line before it: then it is a row cut off while it was being written.
    const QStringView rest(assembled_);
    const bool cut = line_ > 0 && field_ + 1 < previousFields_;
    if ((field_ > 0 || !trimmed(rest).isEmpty()) && !cut) {
        storeField(rest);
        endLine();
    }
    LogStore &log = result_.log;
    if (log.rowCount() > 0 && !separated_) {
        log = LogStore();
        result_.noReadingsReason = QStringLiteral("no line after the first holds fields separated by \";\"");
    }
    log.setUnitHeaders(units_[0], units_[1]);
    result_.readings = log.rowCount();
    const double offset = log.rowCount() > 0 ? log.cellNumber(log.rowCount() - 1, LogStore::TimeStampColumn).value_or(0) : 0;
    log.ElapsedOffset = offset;
    log.LastElapsed = offset;
    log.LogSaved = true;
    return std::move(result_);
}

// Takes a file's bytes block by block: decodes them and hands the scanner whole lines.
class CsvReader {
public:
    CsvReader(const ColumnOrder &order, TaskProgress *progress, qint64 total) : scanner_(order), progress_(progress)
    {
        if (progress_)
            progress_->total = total;
    }

    void add(QByteArrayView bytes);
    CsvImport finish();

private:
    void decode(QByteArrayView bytes);

    CsvScanner scanner_;
    TaskProgress *progress_;
    qint64 done_ = 0;
    QByteArray start_; // the first bytes, until they tell the encoding
    std::optional<QStringDecoder> decoder_;
    QString text_; // decoded and not yet scanned: the start of a line
};

void CsvReader::add(QByteArrayView bytes)
{
    done_ += bytes.size();
    if (decoder_) {
        decode(bytes);
    } else {
        start_.append(bytes);
        if (start_.size() >= SampleBytes) {
            const auto [encoding, mark] = encodingOf(start_);
            decoder_.emplace(encoding);
            decode(QByteArrayView(start_).sliced(mark));
            start_.clear();
        }
    }
    if (progress_)
        progress_->done = done_;
}

void CsvReader::decode(QByteArrayView bytes)
{
    const qsizetype at = text_.size();
    text_.resize(at + decoder_->requiredSpace(bytes.size()));
    const QChar *end = decoder_->appendToBuffer(text_.data() + at, bytes);
    text_.resize(end - text_.constData());
    const qsizetype lastLineEnd = text_.lastIndexOf(u'\n');
    if (lastLineEnd < 0)
        return;
    scanner_.feed(QStringView(text_).first(lastLineEnd + 1));
    text_.remove(0, lastLineEnd + 1);
}

CsvImport CsvReader::finish()
{
    if (!decoder_) {
        const auto [encoding, mark] = encodingOf(start_);
        decoder_.emplace(encoding);
        decode(QByteArrayView(start_).sliced(std::min(mark, start_.size())));
    }
    scanner_.feed(text_);
    return scanner_.finish();
}

} // namespace

CsvImport readCsvLog(QByteArrayView bytes, const ColumnOrder &order, TaskProgress *progress)
{
    CsvReader reader(order, progress, bytes.size());
    for (qsizetype at = 0; at < bytes.size(); at += BlockBytes)
        reader.add(bytes.sliced(at, std::min(BlockBytes, bytes.size() - at)));
    return reader.finish();
}

CsvFileImport importCsvFile(const QString &path, const ColumnOrder &order, TaskProgress *progress)
{
    if (isPipeOrSocket(path))
        return {CsvFileImport::CannotOpen, PipeOrSocketReason, {}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {CsvFileImport::CannotOpen, file.errorString(), {}};
    CsvReader reader(order, progress, file.size());
    QByteArray block(BlockBytes, Qt::Uninitialized);
    for (;;) {
        if (progress && progress->cancelled)
            return {CsvFileImport::Cancelled, {}, {}};
        const qint64 got = file.read(block.data(), block.size());
        if (got < 0)
            return {CsvFileImport::CannotRead, file.errorString(), {}};
        if (got == 0)
            break;
        reader.add(QByteArrayView(block).first(got));
    }
    return {CsvFileImport::Read, {}, reader.finish()};
}
