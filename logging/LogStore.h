#pragma once

#include <QAnyStringView>
#include <QHash>
#include <QString>
#include <QtGlobal>
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// One cell on its way into the log: a number, or a text kept exactly as given.
class LogCell {
public:
    // A finite number; anything else becomes the text it would show as.
    static LogCell number(double value);
    // The text as given, even when it reads as a number.
    static LogCell text(const QString &text);
    // A number when the text is the general number text of a double, else the text.
    static LogCell fromText(QAnyStringView text);
    // "--": a reading that was not a valid number.
    static LogCell dashes();

    bool isNumber() const { return isNumber_; }
    double value() const { return value_; }
    const QString &textValue() const { return text_; }

private:
    bool isNumber_ = false;
    double value_ = 0;
    QString text_;
};

// Running figures of one data column over the readings that are numbers and carry a numeric
// time stamp (the points the graph draws): count, mean and spread (Welford), extremes, time span.
struct LogSummary {
    qsizetype count = 0;
    double mean = 0;
    double m2 = 0; // sum of squared deviations from the mean
    double min = 0;
    double max = 0;
    double firstTime = 0; // earliest and latest time stamp among them
    double lastTime = 0;

    void add(double time, double value);
    void merge(const LogSummary &other);
    // Sample standard deviation; nothing below two readings.
    std::optional<double> standardDeviation() const;
    double timeSpan() const { return count > 0 ? lastTime - firstTime : 0; }
};

// The log: four columns of cells (ID, time stamp, main reading, 2nd reading), the units of the
// two data columns and the counters of the logger. Numbers are kept as numbers and shown as
// their general number text; any other cell is kept as text and reads back exactly.
// Rows live in fixed-size chunks: appending never moves what is stored. Not thread-safe: one
// thread at a time (a store may be prepared on another thread and then moved in).
class LogStore {
public:
    enum Column { IndexColumn = 0, TimeStampColumn = 1, Data1Column = 2, Data2Column = 3 };
    static constexpr int ColumnCount = 4;

    LogStore();
    ~LogStore();
    LogStore(LogStore &&other) noexcept;
    LogStore &operator=(LogStore &&other) noexcept;
    LogStore(const LogStore &) = delete;
    LogStore &operator=(const LogStore &) = delete;

    qsizetype rowCount() const { return rows_; }
    // Exactly the text the table shows.
    QString cellText(qsizetype row, int column) const;
    // The number a cell holds; nothing for a text ("--" etc.).
    std::optional<double> cellNumber(qsizetype row, int column) const;
    // "ID", "Time Stamp", the units of the main readings, the units of the 2nd readings.
    QString header(int column) const;

    void setUnitHeaders(const QString &data1Units, const QString &data2Units);
    void appendRow(const std::array<LogCell, ColumnCount> &cells);
    // Empties the rows and the unit headers; the run counters go back to 0. LogSaved stays.
    void clear();
    // Takes over the rows, headers and counters of a prepared store in one step.
    void replaceAll(LogStore &&prepared);

    // The memory the log holds for its rows, texts and figures, in bytes.
    qsizetype allocatedBytes() const;

    // Changes whenever rows go away (clear, replaceAll), so followers know to start over.
    quint64 generation() const { return generation_; }

    // Counters of the logger.
    qsizetype LogCount() const { return rows_; }
    qsizetype RunStartCount = 0; // LogCount when the current run started
    double LastElapsed = 0;      // time stamp of the newest logged reading, seconds
    double ElapsedOffset = 0;    // added to the run time so time stamps continue, seconds
    bool LogSaved = false;       // nothing appended since the last export or import

    // Figures of Data1Column or Data2Column over the whole log.
    const LogSummary &summary(int dataColumn) const;
    // The rows whose time stamps lie in [lower, upper], found by bisection (time stamps grow
    // with the row; a row without a numeric time stamp sorts last): first row, end row.
    std::pair<qsizetype, qsizetype> rowsInTimeRange(double lower, double upper) const;
    // Figures of a data column over the rows in [lower, upper] s; costs the rows of two partial
    // blocks plus one merge per whole block between them.
    LogSummary rangeSummary(int dataColumn, double lower, double upper) const;

private:
    static constexpr int ChunkShift = 16;
    static constexpr qsizetype ChunkRows = qsizetype(1) << ChunkShift;
    static constexpr int BlockShift = 10;
    static constexpr qsizetype BlockRows = qsizetype(1) << BlockShift;
    struct Chunk;
    using BlockSummary = std::array<LogSummary, 2>;

    quint64 cellBits(qsizetype row, int column) const;
    quint64 encode(const LogCell &cell);
    QString decode(quint64 bits) const;
    double timeKey(qsizetype row) const;
    qsizetype firstRowFrom(double time) const;
    void addToSummaries(qsizetype row);
    LogSummary scanRows(int dataColumn, qsizetype begin, qsizetype end) const;

    std::vector<std::unique_ptr<Chunk>> chunks_;
    qsizetype rows_ = 0;
    std::vector<QString> texts_;        // texts referred to by cells
    QHash<QString, quint64> textIndex_; // each distinct text once
    QString data1Units_, data2Units_;
    BlockSummary total_;
    std::vector<BlockSummary> blocks_; // figures of each run of BlockRows rows
    quint64 generation_ = 0;
};
