#pragma once

#include <QAnyStringView>
#include <QHash>
#include <QString>
#include <QtGlobal>
#include <array>
#include <memory>
#include <optional>
#include <vector>

// One cell on its way into the log: a number, a number written in a form of its own, or a text
// kept exactly as given.
class LogCell {
public:
    // A finite number; anything else becomes the text it would show as.
    static LogCell number(double value);
    // The text as given, even when it reads as a number.
    static LogCell text(const QString &text);
    // A number when the text is the general number text of a double; a number with its own form
    // when it is a number in another form that packs (NumberForm); else the text.
    static LogCell fromText(QAnyStringView text);
    // "--": a reading that was not a valid number.
    static LogCell dashes();

    bool isNumber() const { return kind_ == Kind::Number; }
    double value() const { return value_; }
    // The packed number of a cell with a form of its own (NumberForm), else nothing.
    std::optional<quint64> packedNumber() const { return kind_ == Kind::Packed ? std::optional(packed_) : std::nullopt; }
    const QString &textValue() const { return text_; }

private:
    static LogCell fromPacked(quint64 packed);

    enum class Kind : quint8 { Text, Number, Packed };
    Kind kind_ = Kind::Text;
    double value_ = 0;
    quint64 packed_ = 0;
    QString text_;
};

// The log: four columns of cells (ID, time stamp, main reading, 2nd reading), the units of the
// two data columns and the counters of the logger. Numbers are kept as numbers and shown as
// their general number text; any other cell is kept as text and reads back exactly. A number in
// another form ("1.00010e+00", "1.2E-06", "+5", "120.50", or with a decimal comma, "1,2345") keeps
// its text and gives its value too: packed into the cell's 8 bytes when it packs, else as a text.
// (Cells are the fields of ";"-separated lines, so a comma in a number can only be its decimal
// point.)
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
    // The number a cell holds or its text reads as; nothing for any other text ("--" etc.).
    std::optional<double> cellNumber(qsizetype row, int column) const;
    // The same for loops over many cells: whether the cell holds a number, which goes to number.
    bool readNumber(qsizetype row, int column, double &number) const;
    // Whether the cell keeps a text of its own (a number cell shows as its general number text).
    bool isTextCell(qsizetype row, int column) const;
    // The text of a cell that holds a number (with its general number text or a packed form of its
    // own) into out, which holds at least NumberCellChars characters, without allocating: how many
    // characters it wrote, or -1 for a cell of any other text.
    static constexpr int NumberCellChars = 48;
    int writeNumberCellText(qsizetype row, int column, char *out) const;
    // "ID", "Time Stamp", the units of the main readings, the units of the 2nd readings.
    QString header(int column) const;
    // The largest number among the IDs of every row appended (released ones too); 0 for none.
    double largestId() const { return largestId_; }
    // The ID of the next reading: one more than the largest ID and than the row count, so that IDs
    // in one log never repeat and never go back, whatever log (a recovered journal, a file) it
    // continues.
    double nextId() const;

    void setUnitHeaders(const QString &data1Units, const QString &data2Units);
    void appendRow(const std::array<LogCell, ColumnCount> &cells);
    // A row of texts, each cell made as LogCell::fromText makes it (without making the cell).
    void appendTextRow(const std::array<QAnyStringView, ColumnCount> &texts);
    // Appends the rows of another store, taken over in blocks (its headers and counters are not
    // taken); tail must not have released any rows.
    void appendRows(LogStore &&tail);
    // Empties the rows and the unit headers; the run counters go back to 0. LogSaved stays.
    void clear();
    // Takes over the rows, headers and counters of a prepared store in one step; returns what the
    // store held, for the caller to free where it suits.
    LogStore replaceAll(LogStore &&prepared);

    // The rows before row are kept elsewhere (a file written as the log grows) and need not stay in
    // memory: they read as nothing from now on, and every chunk holding only such rows is freed.
    // The count and the counters stay.
    void releaseRowsBefore(qsizetype row);
    // The first row whose cells are held: 0 unless rows were released.
    qsizetype firstHeldRow() const { return firstHeld_; }

    // The memory the log holds for its rows and texts, in bytes.
    qsizetype allocatedBytes() const;

    // Changes whenever rows go away (clear, replaceAll), so followers know to start over.
    quint64 generation() const { return generation_; }

    // Counters of the logger.
    qsizetype LogCount() const { return rows_; }
    qsizetype RunStartCount = 0; // LogCount when the current run started
    double LastElapsed = 0;      // time stamp of the newest logged reading, seconds
    double ElapsedOffset = 0;    // added to the run time so time stamps continue, seconds
    bool LogSaved = false;       // nothing appended since the last export or import

private:
    static constexpr int ChunkShift = 16;
    static constexpr qsizetype ChunkRows = qsizetype(1) << ChunkShift;
    struct Chunk;

    bool holds(qsizetype row, int column) const;
    quint64 cellBits(qsizetype row, int column) const;
    quint64 encode(int column, const LogCell &cell);
    quint64 textBits(int column, QAnyStringView text);
    quint64 indexOfText(const QString &text);
    void putRow(const std::array<quint64, ColumnCount> &bits);
    void noteId(quint64 bits);
    QString decode(quint64 bits) const;
    bool numberOf(quint64 bits, double &number) const;

    std::vector<std::unique_ptr<Chunk>> chunks_;
    qsizetype rows_ = 0;
    qsizetype firstHeld_ = 0;
    std::vector<QString> texts_;                  // texts referred to by cells
    std::vector<double> textValues_;              // the number each text reads as, NaN for none
    QHash<QString, quint64> textIndex_;           // each distinct text once
    std::array<quint64, ColumnCount> lastText_{}; // the index of the text each column took last
    QString data1Units_, data2Units_;
    double largestId_ = 0;
    quint64 generation_ = 0;
};
