#include "logging/CsvImport.h"

#include "common/SpecialFile.h"
#include "logging/BackgroundTask.h"
#include "logging/CsvScanner.h"

#include <QBuffer>
#include <QFile>
#include <QStringDecoder>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace {

// The file is read and decoded in blocks of this size, so a large file never sits in memory whole.
constexpr qsizetype BlockBytes = 1 << 20;
// Without a byte-order mark, the encoding is told from this many bytes of the start.
constexpr qsizetype SampleBytes = 4096;
// Files from this size on are read in two parts at once, split at the first line end after their
// middle.
constexpr qint64 PartedBytes = qint64(4) << 20;

// How a file's text is written: its encoding and the length of its byte-order mark.
struct TextLayout {
    QStringConverter::Encoding encoding;
    qsizetype mark;

    qsizetype unitBytes() const { return encoding == QStringConverter::Utf8 ? 1 : 2; }
    QByteArrayView lineFeed() const
    {
        switch (encoding) {
        case QStringConverter::Utf16LE:
            return QByteArrayView("\n\0", 2);
        case QStringConverter::Utf16BE:
            return QByteArrayView("\0\n", 2);
        default:
            return QByteArrayView("\n", 1);
        }
    }
};

// The encoding of a file, by its byte-order mark or, without one, by where the zero bytes of its
// start lie (UTF-16 text of the program's kind has one in every other byte).
TextLayout layoutOf(QByteArrayView start)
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

// How many bytes at the end of bytes begin a UTF-8 character that they do not finish (at most 3).
qsizetype unfinishedUtf8Character(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= std::min<qsizetype>(size, 4); ++back) {
        const uchar c = uchar(bytes[size - back]);
        if ((c & 0xC0) == 0x80)
            continue; // a byte that continues a character
        const qsizetype length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return back < length ? back : 0;
    }
    return 0;
}

// Decodes one part of a file's bytes as they come and hands its scanner whole lines. However the
// bytes are cut into pieces, the text is the one they give in one piece.
class PartDecoder {
public:
    // A part that begins the text (whose byte-order mark, if any, is left out already) or one that
    // begins a line further on, where a byte-order mark is a character like any other.
    PartDecoder(QStringConverter::Encoding encoding, bool startsText, CsvScanner &scanner)
        : decoder_(encoding, startsText ? QStringConverter::Flag::Default : QStringConverter::Flag::ConvertInitialBom),
          scanner_(scanner),
          utf8_(encoding == QStringConverter::Utf8)
    {}

    void add(QByteArrayView bytes)
    {
        if (held_.isEmpty()) {
            decode(bytes);
            return;
        }
        QByteArray joined = std::exchange(held_, {});
        joined.append(bytes);
        decode(joined);
    }
    // The bytes of the part have ended.
    void end()
    {
        const QByteArray rest = std::exchange(held_, {});
        decodeText(rest);
        scanner_.feed(text_);
        text_.clear();
    }

private:
    // Decodes the bytes up to a character they end inside, whose bytes wait for those that follow:
    // Qt's UTF-8 decoder, given the start of a character at the end of one call, drops the byte
    // after it when that byte does not go on with the character (an ANSI "\u00e9" before a line
    // feed would lose the line feed).
    void decode(QByteArrayView bytes)
    {
        const qsizetype unfinished = utf8_ ? unfinishedUtf8Character(bytes) : 0;
        decodeText(bytes.chopped(unfinished));
        held_ = bytes.last(unfinished).toByteArray();
        const qsizetype lastLineEnd = text_.lastIndexOf(u'\n');
        if (lastLineEnd < 0)
            return;
        scanner_.feed(QStringView(text_).first(lastLineEnd + 1));
        text_.remove(0, lastLineEnd + 1);
    }
    void decodeText(QByteArrayView bytes)
    {
        const qsizetype at = text_.size();
        text_.resize(at + decoder_.requiredSpace(bytes.size()));
        const QChar *end = decoder_.appendToBuffer(text_.data() + at, bytes);
        text_.resize(end - text_.constData());
    }

    QStringDecoder decoder_;
    CsvScanner &scanner_;
    const bool utf8_;
    QByteArray held_; // the start of a character, waiting for the bytes after it
    QString text_;    // decoded and not yet scanned: the start of a line
};

enum class ReadEnd { Done, Stopped, Failed };

// Reads the bytes of device from its position up to byte `to` (to its end when to is -1) into
// decoder, a block at a time, adding them to counted and progress; stops between blocks when stop
// or the progress' cancel is set.
ReadEnd readPart(QIODevice &device, qint64 to, PartDecoder &decoder, TaskProgress *progress, const std::atomic<bool> &stop, qint64 &counted)
{
    QByteArray block(BlockBytes, Qt::Uninitialized);
    for (;;) {
        if (stop || (progress && progress->cancelled))
            return ReadEnd::Stopped;
        const qint64 wanted = to < 0 ? block.size() : std::min<qint64>(block.size(), to - device.pos());
        if (wanted <= 0)
            return ReadEnd::Done;
        const qint64 got = device.read(block.data(), wanted);
        if (got < 0)
            return ReadEnd::Failed;
        if (got == 0)
            return ReadEnd::Done;
        decoder.add(QByteArrayView(block).first(got));
        counted += got;
        if (progress)
            progress->done += got;
    }
}

// The start of the first line that begins at or after byte near, found in the bytes of device
// (whose position it leaves where it was); -1 when no line begins there.
qint64 lineStartFrom(QIODevice &device, const TextLayout &layout, qint64 near)
{
    const qint64 back = device.pos();
    const qsizetype unit = layout.unitBytes();
    qint64 at = std::max<qint64>(near, layout.mark);
    at += (unit - (at - layout.mark) % unit) % unit; // on a code unit's first byte
    qint64 found = -1;
    const QByteArrayView lineFeed = layout.lineFeed();
    while (found < 0 && at < device.size() && device.seek(at)) {
        const QByteArray window = device.read(64 * 1024);
        if (window.size() < unit)
            break;
        for (qsizetype i = 0; i + unit <= window.size() && found < 0; i += unit)
            if (QByteArrayView(window).sliced(i, unit) == lineFeed)
                found = at + i + unit;
        at += window.size() / unit * unit;
    }
    device.seek(back);
    return found;
}

// The text after the split, read on its own thread.
class LaterPart {
public:
    LaterPart(std::unique_ptr<QIODevice> device, const TextLayout &layout, const ColumnOrder &order, TaskProgress *progress)
        : device_(std::move(device)), scanner_(order, true, (device_->size() - device_->pos()) / layout.unitBytes()), progress_(progress)
    {
        thread_ = std::thread([this, encoding = layout.encoding] {
            PartDecoder decoder(encoding, false, scanner_);
            end_ = readPart(*device_, -1, decoder, progress_, stop_, counted_);
            if (end_ == ReadEnd::Done)
                decoder.end();
        });
    }
    ~LaterPart()
    {
        stop_ = true;
        finish();
    }

    // Waits for the part to be read whole.
    ReadEnd finish()
    {
        if (thread_.joinable())
            thread_.join();
        return end_;
    }
    // The part read whole, its text ended.
    ScannedPart take()
    {
        scanner_.endText();
        return scanner_.take();
    }
    QString errorString() const { return device_->errorString(); }
    // Stops reading and takes back the bytes it counted from the progress.
    void abandon()
    {
        stop_ = true;
        finish();
        if (progress_)
            progress_->done -= std::exchange(counted_, 0);
    }

private:
    std::unique_ptr<QIODevice> device_;
    CsvScanner scanner_;
    TaskProgress *progress_;
    std::atomic<bool> stop_{false};
    qint64 counted_ = 0;
    ReadEnd end_ = ReadEnd::Stopped;
    std::thread thread_;
};

using DeviceOpener = std::function<std::unique_ptr<QIODevice>()>;

// Reads a log from an open device; with splitNear at least 0, the text from the first line start at
// or after that byte on is read beside the rest from a second device that openAgain opens.
CsvFileImport readLog(QIODevice &device, const DeviceOpener &openAgain, qint64 splitNear, const ColumnOrder &order, TaskProgress *progress,
                      qint64 total)
{
    if (progress)
        progress->total = total;
    QByteArray sample(SampleBytes, Qt::Uninitialized);
    const qint64 sampled = device.read(sample.data(), sample.size());
    if (sampled < 0)
        return {CsvFileImport::CannotRead, device.errorString(), {}};
    sample.resize(sampled);
    const TextLayout layout = layoutOf(sample);

    std::unique_ptr<LaterPart> later;
    qint64 split = -1;
    if (splitNear >= 0 && !device.isSequential()) {
        split = lineStartFrom(device, layout, splitNear);
        std::unique_ptr<QIODevice> second = split > 0 ? openAgain() : nullptr;
        if (second && second->seek(split))
            later = std::make_unique<LaterPart>(std::move(second), layout, order, progress);
        else
            split = -1;
    }

    // Room for the points of the whole text, so those of the part after the split join them without
    // a copy of these.
    CsvScanner scanner(order, false, total / layout.unitBytes());
    PartDecoder decoder(layout.encoding, true, scanner);
    const std::atomic<bool> never{false};
    // The part before the split begins with the sample (after the byte-order mark).
    const qsizetype sampleEnd = split < 0 ? sample.size() : std::min<qsizetype>(sample.size(), split);
    const qsizetype textStart = std::min(layout.mark, sampleEnd);
    decoder.add(QByteArrayView(sample).sliced(textStart, sampleEnd - textStart));
    qint64 counted = sampleEnd;
    if (progress)
        progress->done += counted;
    if (sampleEnd < sample.size())
        device.seek(split);
    ReadEnd end = readPart(device, split, decoder, progress, never, counted);
    // A split inside double quotes: the text goes on from here as one part.
    if (end == ReadEnd::Done && later && !scanner.atLineStart()) {
        later->abandon();
        later.reset();
        end = readPart(device, -1, decoder, progress, never, counted);
    }
    if (end == ReadEnd::Failed)
        return {CsvFileImport::CannotRead, device.errorString(), {}};
    if (end == ReadEnd::Stopped)
        return {CsvFileImport::Cancelled, {}, {}};
    decoder.end();
    if (!later) {
        scanner.endText();
        return {CsvFileImport::Read, {}, scannedLog(scanner.take())};
    }
    switch (later->finish()) {
    case ReadEnd::Failed:
        return {CsvFileImport::CannotRead, later->errorString(), {}};
    case ReadEnd::Stopped:
        return {CsvFileImport::Cancelled, {}, {}};
    case ReadEnd::Done:
        break;
    }
    ScannedPart next = later->take();
    return {CsvFileImport::Read, {}, scannedLog(scanner.take(), &next)};
}

CsvImport readBytes(QByteArrayView bytes, qint64 splitNear, const ColumnOrder &order, TaskProgress *progress)
{
    const QByteArray data = QByteArray::fromRawData(bytes.data(), bytes.size());
    const auto open = [&data]() -> std::unique_ptr<QIODevice> {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(data);
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    };
    const std::unique_ptr<QIODevice> device = open();
    return readLog(*device, open, splitNear, order, progress, bytes.size()).content;
}

} // namespace

// The text's layout is told from its first SampleBytes bytes, as a file's read tells it; then the
// bytes go to the decoder as they come.
struct CsvLogReader::Reading {
    explicit Reading(const ColumnOrder &order) : scanner(order, false, 0) {}

    CsvScanner scanner;
    QByteArray start; // the first bytes, until the layout is known
    std::optional<PartDecoder> decoder;

    void begin()
    {
        const TextLayout layout = layoutOf(start);
        decoder.emplace(layout.encoding, true, scanner);
        decoder->add(QByteArrayView(start).sliced(std::min(layout.mark, start.size())));
        start.clear();
    }
};

CsvLogReader::CsvLogReader(const ColumnOrder &order) : reading_(std::make_unique<Reading>(order)) {}

CsvLogReader::~CsvLogReader() = default;

void CsvLogReader::add(QByteArrayView bytes)
{
    Reading &r = *reading_;
    if (r.decoder) {
        r.decoder->add(bytes);
        return;
    }
    const qsizetype taken = std::min(bytes.size(), SampleBytes - r.start.size());
    r.start.append(bytes.first(taken));
    if (r.start.size() < SampleBytes)
        return;
    r.begin();
    r.decoder->add(bytes.sliced(taken));
}

CsvImport CsvLogReader::finish()
{
    Reading &r = *reading_;
    if (!r.decoder)
        r.begin();
    r.decoder->end();
    r.scanner.endText();
    return scannedLog(r.scanner.take());
}

CsvImport readCsvLog(QByteArrayView bytes, const ColumnOrder &order, TaskProgress *progress)
{
    return readBytes(bytes, bytes.size() >= PartedBytes ? bytes.size() / 2 : -1, order, progress);
}

CsvImport readCsvLogInParts(QByteArrayView bytes, qint64 splitNear, const ColumnOrder &order, TaskProgress *progress)
{
    return readBytes(bytes, splitNear, order, progress);
}

CsvFileImport importCsvFile(const QString &path, const ColumnOrder &order, TaskProgress *progress)
{
    if (isPipeOrSocket(path))
        return {CsvFileImport::CannotOpen, PipeOrSocketReason, {}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {CsvFileImport::CannotOpen, file.errorString(), {}};
    const qint64 size = file.size();
    const auto openAgain = [&path]() -> std::unique_ptr<QIODevice> {
        auto again = std::make_unique<QFile>(path);
        return again->open(QIODevice::ReadOnly) ? std::move(again) : nullptr;
    };
    return readLog(file, openAgain, size >= PartedBytes ? size / 2 : -1, order, progress, size);
}
