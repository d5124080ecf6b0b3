#include "logging/CsvScanner.h"

#include <thread>

namespace {

// Rows read before the room for the points is reckoned.
constexpr qsizetype ReserveAfterRows = 1000;
// A main series of at least this many points is made on a thread of its own.
constexpr std::size_t BesidePoints = 1 << 16;

bool isBlank(char16_t c)
{
    return c <= u' ';
}

// Outside double quotes: a code unit that ends a field or begins a quote.
bool endsField(char16_t c)
{
    constexpr quint64 Special = (quint64(1) << u'\n') | (quint64(1) << u'"') | (quint64(1) << u';');
    return c < 64 && (Special >> c) & 1;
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

} // namespace

void ScannedPart::joinPoints(ScannedPart &next)
{
    for (int i = 0; i < 2; ++i) {
        points[i].insert(points[i].end(), next.points[i].begin(), next.points[i].end());
        next.points[i] = {};
    }
}

void ScannedPart::joinRows(ScannedPart &&next)
{
    separated = separated || next.separated;
    if (next.log.rowCount() == 0) {
        blankLines += next.blankLines;
        return;
    }
    for (; blankLines > 0; --blankLines)
        log.appendTextRow({});
    log.appendRows(std::move(next.log));
    blankLines = next.blankLines;
}

QStringView CsvScanner::own(int column, QStringView text)
{
    std::u16string &owned = owned_[std::size_t(column)];
    owned.assign(text.utf16(), std::size_t(text.size()));
    return owned;
}

void CsvScanner::storeField(QStringView field)
{
    const QStringView text = trimmed(field);
    const int position = field_++;
    lineHasText_ = lineHasText_ || position > 0 || !text.isEmpty();
    part_.separated = part_.separated || (line_ > 0 && position > 0);
    if (position >= LogStore::ColumnCount)
        return;
    const int column = order_[std::size_t(position)];
    if (line_ > 0)
        cells_[std::size_t(column)] = assembling_ ? own(column, text) : text;
    else if (position >= 2 && (column == LogStore::Data1Column || column == LogStore::Data2Column))
        part_.units[column - LogStore::Data1Column] = text.toString(); // the headers of positions 2 and 3
}

void CsvScanner::endLine()
{
    if (line_ > 0 && !lineHasText_) {
        ++part_.blankLines;
    } else if (line_ > 0) {
        // Blank lines count only where a line with text follows.
        for (; part_.blankLines > 0; --part_.blankLines)
            part_.log.appendTextRow({});
        part_.log.appendTextRow({cells_[0], cells_[1], cells_[2], cells_[3]});
    }
    cells_.fill({});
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
        // Runs of code units that change nothing are passed over in a tight loop.
        if (quoted_) {
            while (i < size && chars[i] != u'"')
                ++i;
        } else {
            while (i < size && !endsField(chars[i]))
                ++i;
        }
        if (i == size)
            break;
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
        } else if (c == u';') {
            storeField(fieldText(i));
            nextField(i + 1);
        } else if (c == u'\n') {
            storeField(fieldText(i));
            nextField(i + 1);
            endLine();
        }
    }
    // The field goes on in the next piece, and the fields before it on its line outlive this one.
    assembled_.append(chars + fieldStart, chars + size);
    assembling_ = true;
    for (int c = 0; c < LogStore::ColumnCount; ++c) {
        const QStringView cell = cells_[std::size_t(c)];
        if (!cell.isEmpty() && cell.utf16() != owned_[std::size_t(c)].data())
            cells_[std::size_t(c)] = own(c, cell);
    }
    unitsSeen_ += size;
    gatherPoints();
}

// Once the first lines show how many points the text gives per code unit, the lists get room for
// the points of the whole text, so they never grow by copying what they hold.
void CsvScanner::gatherPoints()
{
    LogPoints::gather(part_.log, gathered_, part_.log.rowCount(), part_.points[0], part_.points[1]);
    gathered_ = part_.log.rowCount();
    if (reserved_ || gathered_ < ReserveAfterRows)
        return;
    reserved_ = true;
    const double scale = 1.05 * double(expectedUnits_) / double(unitsSeen_);
    for (std::vector<LogPoint> &points : part_.points)
        points.reserve(std::size_t(double(points.size()) * scale) + 64);
}

void CsvScanner::endText()
{
    if (field_ > 0 || !trimmed(QStringView(assembled_)).isEmpty())
        part_.lastLine = line_ > 0 ? LastLine::CutReading : LastLine::CutHeader;
    gatherPoints();
}

// The points of a long log become series beside the thread that joins the rows and makes the other.
CsvImport scannedLog(ScannedPart &&whole, ScannedPart *next)
{
    CsvImport result;
    LogStore &log = result.log;
    // Only the text's last part knows how it ended.
    const LastLine lastLine = next ? next->lastLine : whole.lastLine;
    result.lastLineIncomplete = lastLine != LastLine::Whole;
    const bool lines = whole.log.rowCount() > 0 || (next && next->log.rowCount() > 0) || lastLine == LastLine::CutReading;
    if (lastLine == LastLine::CutHeader) {
        result.noReadingsReason = QStringLiteral("the first line has no line end");
    } else if (lines && !whole.separated && !(next && next->separated)) {
        result.noReadingsReason = QStringLiteral("no line after the first holds fields separated by \";\"");
    } else {
        if (next)
            whole.joinPoints(*next);
        std::thread beside;
        if (whole.points[0].size() >= BesidePoints)
            beside = std::thread([&result, &whole] { result.points.main = PointSeries(std::move(whole.points[0])); });
        else
            result.points.main = PointSeries(std::move(whole.points[0]));
        if (next)
            whole.joinRows(std::move(*next));
        result.points.second = PointSeries(std::move(whole.points[1]));
        if (beside.joinable())
            beside.join();
        log = std::move(whole.log);
    }
    log.setUnitHeaders(whole.units[0], whole.units[1]);
    result.readings = log.rowCount();
    const double offset = log.rowCount() > 0 ? log.cellNumber(log.rowCount() - 1, LogStore::TimeStampColumn).value_or(0) : 0;
    log.ElapsedOffset = offset;
    log.LastElapsed = offset;
    log.LogSaved = true;
    return result;
}
