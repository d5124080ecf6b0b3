#include "logging/LogStore.h"

#include "common/NumberText.h"
#include "logging/NumberForm.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <type_traits>

// A cell is 64 bits: a finite double as it is, a reference into the text table, or a number with
// a form of its own, packed. Finite doubles never have all exponent bits set, so those patterns
// carry the text's index (sign bit clear) or the packed number (sign bit set).
namespace {
constexpr quint64 SignBit = 0x8000'0000'0000'0000ull;
constexpr quint64 ExponentBits = 0x7FF0'0000'0000'0000ull;
constexpr quint64 IndexBits = 0x000F'FFFF'FFFF'FFFFull;
static_assert(NumberForm::PackedBits == 52 && LogStore::NumberCellChars >= NumberForm::MaxChars
              && LogStore::NumberCellChars >= GeneralNumberChars);
constexpr quint64 EmptyText = 0;  // index of ""
constexpr quint64 DashesText = 1; // index of "--"
// A function, not a global: cells are made during other files' static initialisation too.
QString dashesText()
{
    return QStringLiteral("--");
}

bool holdsNumber(quint64 bits)
{
    return (bits & ExponentBits) != ExponentBits;
}

bool holdsText(quint64 bits)
{
    return (bits & (SignBit | ExponentBits)) == ExponentBits;
}

// The number of a text written as the general number text writes numbers from 0.00001 to below
// 10^15: an optional "-", integer digits without a leading zero (or one 0), decimals that do not
// end in 0, at most 15 significant digits. Such a text reads back as itself: a double holds 15
// significant decimal digits exactly, so checking it needs no formatting. Its digits make a whole
// number below 2^53 and its decimals a power of ten up to 10^19, both exact doubles, so their
// quotient is the correctly rounded value, as a full decimal conversion gives it.
template <typename Char>
bool fixedNumberText(const Char *text, qsizetype size, double &value)
{
    constexpr qsizetype MaxDigits = 15;
    static constexpr double PowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                             1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
    const auto at = [text](qsizetype k) { return char16_t(std::make_unsigned_t<Char>(text[k])); };
    quint64 digits = 0;
    // Takes the digits from i on into digits; returns where they end.
    const auto takeDigits = [&](qsizetype i) {
        for (; i < size && at(i) >= u'0' && at(i) <= u'9' && i < 40; ++i)
            digits = digits * 10 + (at(i) - u'0');
        return i;
    };
    const bool negative = size > 0 && at(0) == u'-';
    const qsizetype intStart = negative ? 1 : 0;
    qsizetype i = takeDigits(intStart);
    const qsizetype intDigits = i - intStart;
    if (intDigits == 0 || intDigits > MaxDigits || (intDigits > 1 && at(intStart) == u'0'))
        return false;
    qsizetype significant = at(intStart) == u'0' ? 0 : intDigits;
    qsizetype decimals = 0;
    if (i < size) {
        if (at(i) != u'.')
            return false;
        const qsizetype fracStart = i + 1;
        i = takeDigits(fracStart);
        decimals = i - fracStart;
        if (i != size || decimals == 0 || at(i - 1) == u'0')
            return false;
        qsizetype fracFirst = fracStart;
        if (significant == 0) {
            while (at(fracFirst) == u'0')
                ++fracFirst;
            if (fracFirst - fracStart > 4) // below 0.00001: written with an exponent
                return false;
        }
        significant += i - fracFirst;
    } else if (significant == 0 && negative) {
        return false; // "-0": zero is written "0"
    }
    if (significant > MaxDigits)
        return false;
    const double magnitude = double(digits) / PowersOfTen[decimals];
    value = negative ? -magnitude : magnitude;
    return true;
}

bool containsUpperE(QAnyStringView view)
{
    return view.visit([](auto v) {
        if constexpr (std::is_same_v<decltype(v), QStringView>)
            return std::find(v.utf16(), v.utf16() + v.size(), u'E') != v.utf16() + v.size();
        else
            return std::find(v.data(), v.data() + v.size(), 'E') != v.data() + v.size();
    });
}

// Whether a text makes a number cell, and its bits: its double when it is the general number text
// of one, its packed form when it is a number in a form of its own (NumberForm). False for any
// other text. (Results by reference: the fixed form, by far the most common, stays in registers.)
bool numberCellBits(QAnyStringView view, quint64 &bits)
{
    double fixed = 0;
    const bool isFixed = view.visit([&fixed](auto v) {
        if constexpr (std::is_same_v<decltype(v), QStringView>)
            return fixedNumberText(v.utf16(), v.size(), fixed);
        else
            return fixedNumberText(v.data(), v.size(), fixed);
    });
    if (isFixed) {
        bits = std::bit_cast<quint64>(fixed);
        return true;
    }
    const std::optional<quint64> packed = NumberForm::pack(view);
    if (packed) {
        bits = NumberForm::isGeneralText(*packed) ? std::bit_cast<quint64>(NumberForm::value(*packed)) : SignBit | ExponentBits | *packed;
        return true;
    }
    // Only the exponent form of the general number text with more digits than pack is left to
    // check, the slow way.
    if (containsUpperE(view)) {
        const QString text = view.toString();
        const std::optional<double> value = numberFromText(text);
        if (value && std::isfinite(*value) && generalNumberText(*value) == text) {
            bits = std::bit_cast<quint64>(*value);
            return true;
        }
    }
    return false;
}
} // namespace

LogCell LogCell::number(double value)
{
    if (!std::isfinite(value))
        return text(generalNumberText(value));
    LogCell cell;
    cell.kind_ = Kind::Number;
    cell.value_ = value;
    return cell;
}

LogCell LogCell::text(const QString &text)
{
    LogCell cell;
    cell.text_ = text;
    return cell;
}

LogCell LogCell::fromText(QAnyStringView view)
{
    quint64 bits = 0;
    if (numberCellBits(view, bits))
        return holdsNumber(bits) ? number(std::bit_cast<double>(bits)) : fromPacked(bits & IndexBits);
    if (view.size() == 2 && view.front() == u'-' && view.back() == u'-')
        return dashes();
    return text(view.toString());
}

LogCell LogCell::fromPacked(quint64 packed)
{
    LogCell cell;
    cell.kind_ = Kind::Packed;
    cell.packed_ = packed;
    return cell;
}

LogCell LogCell::dashes()
{
    return text(dashesText());
}

// The IDs of a logged run, an export read back and the meter's log number their rows from 1: a
// chunk keeps its IDs only once one of them is not its row's number.
struct LogStore::Chunk {
    using Column = std::array<quint64, ChunkRows>;
    Column cells[ColumnCount - 1]; // time stamps, main readings, 2nd readings
    std::unique_ptr<Column> ids;
};

namespace {
quint64 rowNumberBits(qsizetype row)
{
    return std::bit_cast<quint64>(double(row + 1));
}
} // namespace

LogStore::LogStore() : texts_{QString(), dashesText()}, textValues_{std::nan(""), std::nan("")}
{
    textIndex_.insert(QString(), EmptyText);
    textIndex_.insert(dashesText(), DashesText);
}

LogStore::~LogStore() = default;
LogStore::LogStore(LogStore &&other) noexcept = default;
LogStore &LogStore::operator=(LogStore &&other) noexcept = default;

bool LogStore::holds(qsizetype row, int column) const
{
    return row >= firstHeld_ && row < rows_ && column >= 0 && column < ColumnCount;
}

quint64 LogStore::cellBits(qsizetype row, int column) const
{
    const Chunk &chunk = *chunks_[std::size_t(row >> ChunkShift)];
    const std::size_t at = std::size_t(row & (ChunkRows - 1));
    if (column != IndexColumn)
        return chunk.cells[column - 1][at];
    return chunk.ids ? (*chunk.ids)[at] : rowNumberBits(row);
}

quint64 LogStore::encode(int column, const LogCell &cell)
{
    if (cell.isNumber())
        return std::bit_cast<quint64>(cell.value());
    if (const std::optional<quint64> packed = cell.packedNumber())
        return SignBit | ExponentBits | *packed;
    return textBits(column, cell.textValue());
}

// A column tends to repeat its texts (the units of the meter's log, "--"): those are found without
// a copy of the text.
quint64 LogStore::textBits(int column, QAnyStringView text)
{
    if (text.isEmpty())
        return ExponentBits | EmptyText;
    if (text.size() == 2 && text.front() == u'-' && text.back() == u'-')
        return ExponentBits | DashesText;
    quint64 &last = lastText_[std::size_t(column)];
    if (QAnyStringView::equal(text, texts_[std::size_t(last)]))
        return ExponentBits | last;
    last = indexOfText(text.toString());
    return ExponentBits | last;
}

quint64 LogStore::indexOfText(const QString &text)
{
    const auto found = textIndex_.constFind(text);
    if (found != textIndex_.constEnd())
        return *found;
    const quint64 index = texts_.size();
    texts_.push_back(text);
    std::optional<double> value = numberFromText(text);
    if (!value)
        value = numberFromDecimalCommaText(text);
    textValues_.push_back(value.value_or(std::nan("")));
    textIndex_.insert(text, index);
    return index;
}

QString LogStore::decode(quint64 bits) const
{
    if (holdsNumber(bits))
        return generalNumberText(std::bit_cast<double>(bits));
    if (holdsText(bits))
        return texts_[std::size_t(bits & IndexBits)];
    return NumberForm::text(bits & IndexBits);
}

QString LogStore::cellText(qsizetype row, int column) const
{
    if (!holds(row, column))
        return {};
    return decode(cellBits(row, column));
}

bool LogStore::numberOf(quint64 bits, double &number) const
{
    if (holdsNumber(bits))
        number = std::bit_cast<double>(bits);
    else if (!holdsText(bits))
        number = NumberForm::value(bits & IndexBits);
    else
        number = textValues_[std::size_t(bits & IndexBits)];
    return !std::isnan(number);
}

std::optional<double> LogStore::cellNumber(qsizetype row, int column) const
{
    double number = 0;
    return readNumber(row, column, number) ? std::optional(number) : std::nullopt;
}

bool LogStore::readNumber(qsizetype row, int column, double &number) const
{
    return holds(row, column) && numberOf(cellBits(row, column), number);
}

bool LogStore::isTextCell(qsizetype row, int column) const
{
    if (!holds(row, column))
        return true;
    return !holdsNumber(cellBits(row, column));
}

int LogStore::writeNumberCellText(qsizetype row, int column, char *out) const
{
    if (row < 0 || row >= rows_ || column < 0 || column >= ColumnCount)
        return -1;
    const quint64 bits = cellBits(row, column);
    if (holdsNumber(bits))
        return writeGeneralNumberText(std::bit_cast<double>(bits), out);
    if (holdsText(bits))
        return -1;
    return NumberForm::write(bits & IndexBits, out);
}

QString LogStore::header(int column) const
{
    switch (column) {
    case IndexColumn:
        return QStringLiteral("ID");
    case TimeStampColumn:
        return QStringLiteral("Time Stamp");
    case Data1Column:
        return data1Units_;
    case Data2Column:
        return data2Units_;
    default:
        return {};
    }
}

double LogStore::nextId() const
{
    return std::max(double(rows_), std::floor(largestId_)) + 1;
}

void LogStore::noteId(quint64 bits)
{
    double id = 0;
    if (numberOf(bits, id) && id > largestId_)
        largestId_ = id;
}

void LogStore::setUnitHeaders(const QString &data1Units, const QString &data2Units)
{
    data1Units_ = data1Units;
    data2Units_ = data2Units;
}

void LogStore::appendRow(const std::array<LogCell, ColumnCount> &cells)
{
    std::array<quint64, ColumnCount> bits;
    for (int c = 0; c < ColumnCount; ++c)
        bits[std::size_t(c)] = encode(c, cells[std::size_t(c)]);
    putRow(bits);
}

void LogStore::appendTextRow(const std::array<QAnyStringView, ColumnCount> &texts)
{
    std::array<quint64, ColumnCount> bits;
    for (int c = 0; c < ColumnCount; ++c) {
        const QAnyStringView text = texts[std::size_t(c)];
        if (!numberCellBits(text, bits[std::size_t(c)]))
            bits[std::size_t(c)] = textBits(c, text);
    }
    putRow(bits);
}

void LogStore::putRow(const std::array<quint64, ColumnCount> &bits)
{
    if ((rows_ & (ChunkRows - 1)) == 0 && std::size_t(rows_ >> ChunkShift) == chunks_.size())
        chunks_.push_back(std::make_unique_for_overwrite<Chunk>());
    Chunk &chunk = *chunks_[std::size_t(rows_ >> ChunkShift)];
    const std::size_t at = std::size_t(rows_ & (ChunkRows - 1));
    const quint64 id = bits[IndexColumn];
    noteId(id);
    if (!chunk.ids && id != rowNumberBits(rows_)) {
        chunk.ids = std::make_unique_for_overwrite<Chunk::Column>();
        for (std::size_t before = 0; before < at; ++before)
            (*chunk.ids)[before] = rowNumberBits(rows_ - qsizetype(at - before));
    }
    if (chunk.ids)
        (*chunk.ids)[at] = id;
    for (int c = 1; c < ColumnCount; ++c)
        chunk.cells[c - 1][at] = bits[std::size_t(c)];
    ++rows_;
}

// The cells are copied a block at a time, column by column; only the IDs are looked at one by one,
// to keep a chunk's IDs only where one is not its row's number, and the texts where the other
// store numbered them differently.
void LogStore::appendRows(LogStore &&tail)
{
    std::vector<quint64> textIndexes(tail.texts_.size());
    bool renumber = false;
    for (std::size_t i = 0; i < textIndexes.size(); ++i) {
        textIndexes[i] = indexOfText(tail.texts_[i]);
        renumber = renumber || textIndexes[i] != i;
    }
    const auto taken = [&](quint64 bits) { return renumber && holdsText(bits) ? ExponentBits | textIndexes[bits & IndexBits] : bits; };
    const qsizetype count = tail.rows_;
    for (qsizetype from = 0; from < count;) {
        if ((rows_ & (ChunkRows - 1)) == 0 && std::size_t(rows_ >> ChunkShift) == chunks_.size())
            chunks_.push_back(std::make_unique_for_overwrite<Chunk>());
        Chunk &chunk = *chunks_[std::size_t(rows_ >> ChunkShift)];
        const std::size_t at = std::size_t(rows_ & (ChunkRows - 1));
        Chunk &source = *tail.chunks_[std::size_t(from >> ChunkShift)];
        const std::size_t sourceAt = std::size_t(from & (ChunkRows - 1));
        const std::size_t n = std::min({std::size_t(ChunkRows) - at, std::size_t(ChunkRows) - sourceAt, std::size_t(count - from)});
        for (int c = 0; c < ColumnCount - 1; ++c) {
            quint64 *to = chunk.cells[c].data() + at;
            std::copy_n(source.cells[c].data() + sourceAt, n, to);
            if (renumber)
                std::transform(to, to + n, to, taken);
        }
        for (std::size_t k = 0; k < n; ++k) {
            const quint64 id = taken(tail.cellBits(from + qsizetype(k), IndexColumn));
            noteId(id);
            const qsizetype row = rows_ + qsizetype(k);
            if (!chunk.ids && id != rowNumberBits(row)) {
                chunk.ids = std::make_unique_for_overwrite<Chunk::Column>();
                for (std::size_t before = 0; before < at + k; ++before)
                    (*chunk.ids)[before] = rowNumberBits(row - qsizetype(at + k - before));
            }
            if (chunk.ids)
                (*chunk.ids)[at + k] = id;
        }
        rows_ += qsizetype(n);
        from += qsizetype(n);
        // A chunk taken whole is freed at once, so the two stores never hold the rows twice.
        if ((from & (ChunkRows - 1)) == 0 || from == count)
            tail.chunks_[std::size_t((from - 1) >> ChunkShift)].reset();
    }
    tail.chunks_.clear();
    tail.rows_ = 0;
}

void LogStore::clear()
{
    const bool saved = LogSaved;
    replaceAll(LogStore());
    LogSaved = saved;
}

LogStore LogStore::replaceAll(LogStore &&prepared)
{
    const quint64 generation = generation_ + 1;
    LogStore previous = std::move(*this);
    *this = std::move(prepared);
    generation_ = generation;
    return previous;
}

void LogStore::releaseRowsBefore(qsizetype row)
{
    const qsizetype from = firstHeld_;
    firstHeld_ = std::clamp(row, firstHeld_, rows_);
    for (qsizetype c = from >> ChunkShift; c < firstHeld_ >> ChunkShift; ++c)
        chunks_[std::size_t(c)].reset();
}

qsizetype LogStore::allocatedBytes() const
{
    const auto held = std::count_if(chunks_.begin(), chunks_.end(), [](const std::unique_ptr<Chunk> &chunk) { return bool(chunk); });
    std::size_t bytes = chunks_.capacity() * sizeof(chunks_[0]) + std::size_t(held) * sizeof(Chunk) + texts_.capacity() * sizeof(QString)
        + textValues_.capacity() * sizeof(double);
    for (const std::unique_ptr<Chunk> &chunk : chunks_)
        bytes += chunk && chunk->ids ? sizeof(Chunk::Column) : 0;
    for (const QString &text : texts_)
        bytes += std::size_t(text.capacity()) * sizeof(QChar);
    return qsizetype(bytes);
}
