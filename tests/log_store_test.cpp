/*
 * Tests LogStore, the four-column table of ID, time stamp and two data cells that holds a log, and
 * LogCell, the value of one cell. The expectations require that a text is held as a number only
 * when it is exactly generalNumberText of its own value, so every cell reads back as the text it
 * came from; other number texts keep their text and still give a value to the graph. Rows are
 * stored in chunks of 65,536 at 8 bytes per held cell, and a chunk stores an ID column only when
 * its IDs are not the row numbers counted from 1. allocatedBytes lets the tests check this layout
 * after appends, row releases, text rows and appending one store to another.
 */
#include "QtPrinters.h"
#include "common/NumberText.h"
#include "logging/LogStore.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <random>

namespace {

// One parameterized case: a cell built one way and what the store must give back for it.
struct CellCase {
    const char *name;
    LogCell cell;
    QString text;                 // what the table shows
    std::optional<double> number; // what the graph takes
    bool ownText;                 // kept as its text, not as a number
};

// Empty fixture whose only role is to carry CellCase as the test parameter.
class LogStoreCells : public ::testing::TestWithParam<CellCase> {};

// -0.0 shows as "0" but keeps its sign in the value, infinity becomes the text "INF", and "1.50"
// parses to 1.5 but keeps its text because 1.5 prints as "1.5"; LogCell::text keeps even "2" as
// text.
const CellCase cellCases[] = {
    {"Integer", LogCell::number(3), "3", 3.0, false},
    {"Hundredths", LogCell::number(12.34), "12.34", 12.34, false},
    {"Negative", LogCell::number(-0.000123), "-0.000123", -0.000123, false},
    {"Tiny", LogCell::number(1.5e-7), "1.5E-7", 1.5e-7, false},
    {"Huge", LogCell::number(1e20), "1E20", 1e20, false},
    {"NegativeZeroShowsAsZero", LogCell::number(-0.0), "0", -0.0, false},
    {"NotFiniteIsText", LogCell::number(INFINITY), "INF", std::nullopt, true},
    {"Dashes", LogCell::dashes(), "--", std::nullopt, true},
    {"CanonicalTextIsANumber", LogCell::fromText("1.2345"), "1.2345", 1.2345, false},
    // Other forms of a number keep their text and give their value.
    {"TrailingZeroKeepsItsText", LogCell::fromText("1.50"), "1.50", 1.5, true},
    {"LeadingPlusKeepsItsText", LogCell::fromText("+1.234E+00"), "+1.234E+00", 1.234, true},
    {"SpreadsheetExponentKeepsItsText", LogCell::fromText("1.2E-06"), "1.2E-06", 1.2e-6, true},
    {"LowerCaseExponentKeepsItsText", LogCell::fromText("1e-6"), "1e-6", 1e-6, true},
    {"NegativeZeroTextKeepsItsText", LogCell::fromText("-0"), "-0", -0.0, true},
    {"NumberTextKeptAsText", LogCell::text("2"), "2", 2.0, true},
    {"DecimalCommaKeepsItsText", LogCell::fromText("1,5"), "1,5", 1.5, true},
    {"DecimalCommaWithExponentKeepsItsText", LogCell::fromText("1,2E-06"), "1,2E-06", 1.2e-6, true},
    {"GroupedStaysText", LogCell::fromText("1,000,000"), "1,000,000", std::nullopt, true},
    {"GroupedWithDecimalCommaStaysText", LogCell::fromText("1.000,5"), "1.000,5", std::nullopt, true},
    {"WordStaysText", LogCell::fromText("VDC"), "VDC", std::nullopt, true},
    {"EmptyStaysEmpty", LogCell::fromText(""), "", std::nullopt, true},
};

// The last argument names each instance after the case's name, so failures read as
// Cells/LogStoreCells.ReadBackExactly/Tiny and so on.
INSTANTIATE_TEST_SUITE_P(Cells, LogStoreCells, ::testing::ValuesIn(cellCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

TEST_P(LogStoreCells, ReadBackExactly)
{
    const CellCase &c = GetParam();
    LogStore store;
    // The case's cell goes in the first data column, after a plain ID and time stamp and before a
    // dashes cell.
    store.appendRow({LogCell::number(1), LogCell::number(0), c.cell, LogCell::dashes()});
    EXPECT_EQ(store.cellText(0, LogStore::Data1Column), c.text);
    EXPECT_EQ(store.isTextCell(0, LogStore::Data1Column), c.ownText);
    const std::optional<double> number = store.cellNumber(0, LogStore::Data1Column);
    ASSERT_EQ(number.has_value(), c.number.has_value());
    if (number) {
        EXPECT_EQ(*number, *c.number);
        // EXPECT_EQ counts -0.0 equal to 0.0, so the sign bit is compared on its own to catch a
        // lost minus.
        EXPECT_EQ(std::signbit(*number), std::signbit(*c.number)) << *number;
    }
}

TEST(LogStore, TextsAreNumbersExactlyWhenTheyAreTheGeneralNumberText)
{
    // The definition: a text is kept as a number when it is the general number text of its value.
    const auto canonical = [](const QString &text) {
        // A text that does not parse is never a number; one that does must print back unchanged.
        const std::optional<double> value = numberFromText(text);
        return value && generalNumberText(*value) == text;
    };
    // A fixed seed, so every run checks the same 40,000 generated texts.
    std::mt19937_64 random(472);
    // Up to 17 digits, with the decimal point placed from 9 zeros before the first digit to 17
    // places after it.
    std::uniform_int_distribution<int> digitCount(1, 17), exponent(-9, 17), digit(0, 9);
    // Hand-picked texts: other spellings of zero, one half and one, both exponent letters,
    // neighbours of 1E15, long fixed decimals, a trailing zero, a decimal comma, surrounding
    // spaces and words that are no numbers.
    QStringList texts = {"0",
                         "-0",
                         "0.0",
                         "00",
                         "01",
                         "1.",
                         ".5",
                         "-.5",
                         "+1",
                         "1e3",
                         "1E3",
                         "1E-6",
                         "1.5E-7",
                         "0.00001",
                         "0.000012",
                         "0.000001",
                         "999999999999999",
                         "1000000000000000",
                         "1E15",
                         "123456789012345.6",
                         "12345678901234.5",
                         "-0.00001",
                         "0.10",
                         "1,5",
                         " 1",
                         "1 ",
                         "--",
                         "",
                         "NAN",
                         "INF",
                         "-INF"};
    for (int i = 0; i < 20000; ++i) {
        // Random decimals of every shape around the fixed-notation limits.
        QString digits;
        for (int d = digitCount(random); d > 0; --d)
            digits += QChar(u'0' + digit(random));
        const int point = exponent(random);
        // For the digits "123": point -2 gives "0.00123", point 1 gives "1.23" and point 5 gives
        // "12300".
        QString text = point <= 0    ? "0." + QString(-point, u'0') + digits
            : point >= digits.size() ? digits + QString(point - digits.size(), u'0')
                                     : digits.left(point) + "." + digits.mid(point);
        if (random() % 3 == 0)
            text.prepend(u'-');
        texts << text;
        // A random 53-bit integer scaled by a power of two from 2^-90 to 2^29 with a random sign;
        // its general text is canonical by construction, so it must come back as a number.
        const double value = std::ldexp(double(random() >> 11), int(random() % 120) - 90) * (random() % 2 ? 1 : -1);
        texts << generalNumberText(value);
    }
    for (const QString &text : texts) {
        const LogCell cell = LogCell::fromText(text);
        // The cell is a number exactly when the independent rule says so, with the text in the
        // failure message.
        ASSERT_EQ(cell.isNumber(), canonical(text)) << text.toStdString();
        if (cell.isNumber()) {
            // A number cell must also print back as the very same text.
            ASSERT_EQ(generalNumberText(cell.value()), text);
        }
    }
}

TEST(LogStore, HeadersCountersAndClear)
{
    LogStore store;
    // A new store names the first two columns and leaves the first unit header empty until
    // setUnitHeaders.
    EXPECT_EQ(store.header(LogStore::IndexColumn), "ID");
    EXPECT_EQ(store.header(LogStore::TimeStampColumn), "Time Stamp");
    EXPECT_EQ(store.header(LogStore::Data1Column), "");
    store.setUnitHeaders("Vdc", "Hz");
    EXPECT_EQ(store.header(LogStore::Data1Column), "Vdc");
    EXPECT_EQ(store.header(LogStore::Data2Column), "Hz");

    for (int i = 0; i < 3; ++i)
        store.appendRow({LogCell::number(i + 1), LogCell::number(i * 0.5), LogCell::number(1.5), LogCell::text("x")});
    store.RunStartCount = 2;
    store.LastElapsed = 1;
    store.ElapsedOffset = 1;
    store.LogSaved = true;
    EXPECT_EQ(store.LogCount(), 3);
    EXPECT_EQ(store.cellText(2, LogStore::IndexColumn), "3");
    // Reads past the last row or past the last column give empty text rather than failing.
    EXPECT_EQ(store.cellText(3, LogStore::IndexColumn), ""); // beyond the rows
    EXPECT_EQ(store.cellText(0, 4), "");

    const quint64 generation = store.generation();
    // Clearing empties rows, unit headers and the run counters and changes the generation.
    store.clear();
    EXPECT_NE(store.generation(), generation);
    EXPECT_EQ(store.rowCount(), 0);
    EXPECT_EQ(store.header(LogStore::Data1Column), "");
    EXPECT_EQ(store.header(LogStore::Data2Column), "");
    EXPECT_EQ(store.RunStartCount, 0);
    EXPECT_EQ(store.LastElapsed, 0);
    EXPECT_EQ(store.ElapsedOffset, 0);
    EXPECT_TRUE(store.LogSaved); // clearing leaves it
}

TEST(LogStore, ReplaceAllTakesAPreparedStoreInOneStep)
{
    LogStore store;
    store.appendRow({LogCell::number(1), LogCell::number(0), LogCell::number(1), LogCell::number(2)});

    LogStore prepared;
    prepared.setUnitHeaders("Values", "Units");
    // "7" is the general text of 7 and so becomes a number, while "+1.2E+00" keeps its text and
    // still gives its value, as checked below.
    prepared.appendRow({LogCell::fromText("7"), LogCell::dashes(), LogCell::fromText("+1.2E+00"), LogCell::fromText("VDC")});
    prepared.appendRow({LogCell::fromText("8"), LogCell::dashes(), LogCell::fromText("+1.3E+00"), LogCell::fromText("VDC")});
    prepared.ElapsedOffset = 4.5;
    prepared.LogSaved = true;

    const quint64 generation = store.generation();
    // replaceAll hands back the old contents and takes the prepared store's rows, headers, offset
    // and saved flag, raising the generation exactly once.
    const LogStore previous = store.replaceAll(std::move(prepared));
    EXPECT_EQ(store.generation(), generation + 1);
    EXPECT_EQ(previous.rowCount(), 1);
    ASSERT_EQ(store.rowCount(), 2);
    EXPECT_EQ(store.header(LogStore::Data1Column), "Values");
    EXPECT_EQ(store.cellText(1, LogStore::IndexColumn), "8");
    EXPECT_EQ(store.cellNumber(1, LogStore::IndexColumn), 8.0);
    EXPECT_EQ(store.cellText(1, LogStore::TimeStampColumn), "--");
    EXPECT_EQ(store.cellText(1, LogStore::Data1Column), "+1.3E+00");
    EXPECT_EQ(store.cellText(1, LogStore::Data2Column), "VDC");
    EXPECT_EQ(store.ElapsedOffset, 4.5);
    EXPECT_TRUE(store.LogSaved);
    EXPECT_EQ(store.cellNumber(1, LogStore::Data1Column), 1.3);
}

TEST(LogStore, RowsAcrossChunksStayInPlace)
{
    LogStore store;
    // 200,000 rows span four chunks, since three hold only 196,608; rows 65535, 65536 and 131071
    // sit on chunk edges.
    const qsizetype rows = 200000; // several chunks
    for (qsizetype r = 0; r < rows; ++r)
        store.appendRow({LogCell::number(double(r + 1)), LogCell::number(double(r) / 100),
                         r % 7 == 0 ? LogCell::dashes() : LogCell::number(double(r) * 0.25), LogCell::dashes()});
    for (qsizetype r : {qsizetype(0), qsizetype(65535), qsizetype(65536), qsizetype(131071), rows - 1}) {
        EXPECT_EQ(store.cellText(r, LogStore::IndexColumn), QString::number(r + 1));
        EXPECT_EQ(store.cellText(r, LogStore::TimeStampColumn), generalNumberText(double(r) / 100));
        EXPECT_EQ(store.cellText(r, LogStore::Data1Column), r % 7 == 0 ? "--" : generalNumberText(double(r) * 0.25));
    }
    // Four chunks of 65,536 rows of three 8-byte cells (the IDs are the row numbers), and little beside them.
    const qsizetype chunks = 4 * 65536 * 3 * 8;
    // 4 × 65,536 × 3 × 8 is 6,291,456 bytes, and the upper bound allows 5% on top.
    EXPECT_GE(store.allocatedBytes(), chunks);
    EXPECT_LT(store.allocatedBytes(), chunks + chunks / 20);
    // An empty store allocates under a kilobyte, so no chunk up front.
    EXPECT_LT(LogStore().allocatedBytes(), 1024);
}

// IDs that number the rows from 1 cost nothing; any other ID is kept, with the rows of its chunk
// before it reading as they did.
TEST(LogStore, IdsReadBackWhateverTheyAre)
{
    // 140,000 rows fill the chunks of rows 0 to 65535 and 65536 to 131071, and part of a third
    // from 131072.
    const qsizetype rows = 140000; // three chunks
    const struct {
        const char *what;
        std::function<LogCell(qsizetype row)> id;
        // The number of chunks expected to store an ID column: none when IDs are row numbers, all
        // three when every ID is off by four, and one when a single ID or the texts "007" break
        // the count inside one chunk.
        qsizetype chunksWithIds;
    } cases[] = {
        {"numbered from 1", [](qsizetype r) { return LogCell::number(double(r + 1)); }, 0},
        {"numbered from 5", [](qsizetype r) { return LogCell::number(double(r + 5)); }, 3},
        {"one out of step in the second chunk", [](qsizetype r) { return LogCell::number(r == 70000 ? 9.0 : double(r + 1)); }, 1},
        {"texts in the last chunk", [](qsizetype r) { return r >= 131072 ? LogCell::fromText("007") : LogCell::number(double(r + 1)); }, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LogStore store;
        std::vector<QString> texts;
        for (qsizetype r = 0; r < rows; ++r) {
            const LogCell id = c.id(r);
            // The expected text is the number's general text, or the cell's own text such as
            // "007".
            texts.push_back(id.isNumber() ? generalNumberText(id.value()) : id.textValue());
            store.appendRow({id, LogCell::number(double(r)), LogCell::dashes(), LogCell::dashes()});
        }
        // Samples the chunk edges and the rows around the odd ID at 70,000.
        for (qsizetype r : {qsizetype(0), qsizetype(65535), qsizetype(65536), qsizetype(69999), qsizetype(70000), qsizetype(70001),
                            qsizetype(131071), qsizetype(131072), rows - 1})
            EXPECT_EQ(store.cellText(r, LogStore::IndexColumn), texts[std::size_t(r)]) << r;
        // One ID column is 65,536 × 8 = 524,288 bytes; the base of three chunks of three 8-byte
        // columns is 4,718,592 bytes, and the upper bound allows half an ID column more.
        const qsizetype idColumn = 65536 * 8;
        const qsizetype base = 3 * 65536 * 3 * 8;
        EXPECT_GE(store.allocatedBytes(), base + c.chunksWithIds * idColumn);
        EXPECT_LT(store.allocatedBytes(), base + c.chunksWithIds * idColumn + idColumn / 2);
    }
}

// Rows kept elsewhere leave memory chunk by chunk while the log goes on counting: however many
// rows pass through, the store holds at most the chunk being filled and the one before it.
TEST(LogStore, ReleasedRowsLeaveMemoryAndTheCountGoesOn)
{
    // Here a chunk is counted as 65,536 rows of four 8-byte cells, 2,097,152 bytes.
    const qsizetype chunk = 65536 * 4 * 8;
    LogStore store;
    store.setUnitHeaders("Vdc", "");
    qsizetype largest = 0;
    // 327,780 rows: five full chunks and 100 rows into a sixth.
    const qsizetype rows = 5 * 65536 + 100;
    for (qsizetype r = 0; r < rows; ++r) {
        store.appendRow({LogCell::number(double(r + 1)), LogCell::number(double(r) / 10), LogCell::number(1.5), LogCell::dashes()});
        // Releases every row held so far, right after each append.
        store.releaseRowsBefore(store.rowCount());
        largest = std::max(largest, store.allocatedBytes());
    }
    // Two chunks here are 4,194,304 bytes; the 5% margin leaves room for little beyond them.
    EXPECT_LT(largest, 2 * chunk + chunk / 20);
    EXPECT_LT(store.allocatedBytes(), chunk + chunk / 20);
    EXPECT_EQ(store.LogCount(), rows);
    // The count and the unit header survive the releases, and firstHeldRow sits just after the
    // last row.
    EXPECT_EQ(store.firstHeldRow(), rows);
    EXPECT_EQ(store.header(LogStore::Data1Column), "Vdc");

    // Released rows read as nothing, the rows after them as they are; the boundary never goes back.
    store.appendRow({LogCell::number(double(rows + 1)), LogCell::number(0.5), LogCell::number(2.5), LogCell::dashes()});
    store.releaseRowsBefore(3);
    EXPECT_EQ(store.firstHeldRow(), rows);
    // Row rows - 1 was released above; besides reading as empty text, a released cell gives no
    // number and reports as a text cell.
    EXPECT_EQ(store.cellText(rows - 1, LogStore::IndexColumn), "");
    EXPECT_EQ(store.cellNumber(0, LogStore::Data1Column), std::nullopt);
    EXPECT_TRUE(store.isTextCell(5, LogStore::Data1Column));
    EXPECT_EQ(store.cellText(rows, LogStore::IndexColumn), QString::number(rows + 1));
    EXPECT_EQ(store.cellNumber(rows, LogStore::Data1Column), 2.5);

    // A clear starts over with every row held.
    store.clear();
    EXPECT_EQ(store.firstHeldRow(), 0);
    store.appendRow({LogCell::number(1), LogCell::number(0), LogCell::number(3), LogCell::dashes()});
    EXPECT_EQ(store.cellText(0, LogStore::Data1Column), "3");
}

// A row given as texts holds the cells LogCell::fromText makes of them, whatever column a text is in
// and whatever text the column held before (a column's last text is found without a copy).
TEST(LogStore, TextRowsHoldTheCellsTheirTextsMake)
{
    // 22 texts; row r takes text (r + 3c) mod 22 in column c, so each text turns up in each
    // column, and the adjacent "VDC" pair gives each column one row that repeats its previous
    // text.
    const QStringList texts = {"1",   "2.5", "1.50", "1.00010e+00", "1.5E-7", "1E20", "+5",  "-0",      "--", "",   "VDC",
                               "VDC", "mV",  "VDC",  "ERR",         "1,5",    "007",  "1e3", "\u00b5V", "--", "mV", "NAN"};
    LogStore cells, textRows;
    for (qsizetype r = 0; r < texts.size(); ++r) {
        std::array<QString, LogStore::ColumnCount> row;
        for (int c = 0; c < LogStore::ColumnCount; ++c)
            row[std::size_t(c)] = texts[(r + c * 3) % texts.size()];
        cells.appendRow({LogCell::fromText(row[0]), LogCell::fromText(row[1]), LogCell::fromText(row[2]), LogCell::fromText(row[3])});
        // The time column goes in as a Latin-1 view and the other columns as QStrings, so both
        // text forms pass through appendTextRow.
        textRows.appendTextRow({row[0], QLatin1StringView(row[1].toLatin1()), row[2], row[3]});
    }
    for (qsizetype r = 0; r < texts.size(); ++r)
        for (int c = 0; c < LogStore::ColumnCount; ++c) {
            SCOPED_TRACE(cells.cellText(r, c).toStdString());
            EXPECT_EQ(textRows.cellText(r, c), cells.cellText(r, c));
            EXPECT_EQ(textRows.cellNumber(r, c), cells.cellNumber(r, c));
            EXPECT_EQ(textRows.isTextCell(r, c), cells.isTextCell(r, c));
        }
    // Text rows allocate exactly as much as rows of cells.
    EXPECT_EQ(textRows.allocatedBytes(), cells.allocatedBytes());
}

// Rows taken over from another store read as if they had been appended here: the rows before them
// end anywhere in a chunk, the other store's texts are numbered differently, and IDs that number
// the rows from 1 there are no row numbers here (and the other way round).
TEST(LogStore, RowsTakenFromAnotherStoreReadAsIfAppended)
{
    const qsizetype rows = 140000;
    const auto row = [](qsizetype r) -> std::array<QString, LogStore::ColumnCount> {
        // IDs count from 1 except "9" at row 70,000 and "007" from row 131,072, so the whole store
        // has ID columns in its second and third chunks only; data texts mix dashes, "1.5", words
        // and two units.
        const QString id = r == 70000 ? "9" : r >= 131072 ? "007" : QString::number(r + 1);
        return {id, QString::number(double(r) / 100),
                r % 5 == 0       ? "--"
                    : r > 100000 ? "A" + QString::number(r % 3)
                                 : "1.5",
                r % 2 ? "VDC" : "mV"};
    };
    LogStore whole;
    for (qsizetype r = 0; r < rows; ++r) {
        const auto texts = row(r);
        whole.appendTextRow({texts[0], texts[1], texts[2], texts[3]});
    }
    for (const qsizetype split :
         {qsizetype(0), qsizetype(1), qsizetype(65535), qsizetype(65536), qsizetype(70000), qsizetype(100001), qsizetype(131072), rows}) {
        SCOPED_TRACE(split);
        LogStore head, tail;
        for (qsizetype r = 0; r < rows; ++r) {
            const auto texts = row(r);
            (r < split ? head : tail).appendTextRow({texts[0], texts[1], texts[2], texts[3]});
        }
        // head.appendRows consumes tail; whole, built in one pass from the same texts, is the
        // reference.
        head.appendRows(std::move(tail));
        ASSERT_EQ(head.rowCount(), rows);
        for (qsizetype r = 0; r < rows; ++r)
            for (int c = 0; c < LogStore::ColumnCount; ++c)
                if (head.cellText(r, c) != whole.cellText(r, c) || head.cellNumber(r, c) != whole.cellNumber(r, c))
                    FAIL() << "row " << r << ", column " << c << ": " << head.cellText(r, c).toStdString();
        // The same chunks, with IDs of their own in the same ones.
        EXPECT_EQ(head.allocatedBytes(), whole.allocatedBytes());
    }
}
