#pragma once

#include "logging/CsvImport.h"

#include <QStringView>
#include <array>
#include <string>
#include <vector>

// How a text's last line ended.
enum class LastLine {
    Whole,      // with its line end (or there is none)
    CutHeader,  // the only line, without a line end
    CutReading, // a line after the header, without its line end
};

// What one part of a log file's text gave: its rows with their points, and what the part after it
// needs to carry on from it.
struct ScannedPart {
    LogStore log;
    std::vector<LogPoint> points[2]; // main, 2nd
    qsizetype blankLines = 0;        // blank lines at its end: rows only where a line with text follows
    bool separated = false;          // a line after the header held a ";"
    LastLine lastLine = LastLine::Whole;
    QString units[2];

    // Takes the points of the part that follows this one in the file (this one's lists have room).
    void joinPoints(ScannedPart &next);
    // Takes the rows of the part that follows this one in the file.
    void joinRows(ScannedPart &&next);
};

// One pass over the text, a code unit at a time, filling the log line by line. The text comes in
// pieces of whole lines; a field may go on into the next piece only inside double quotes.
class CsvScanner {
public:
    // A scanner of a file's text from its start (the header line first), or of a part of it that
    // begins a line after the header; of about expectedUnits code units.
    CsvScanner(const ColumnOrder &order, bool afterHeader, qint64 expectedUnits)
        : order_(order), expectedUnits_(expectedUnits), line_(afterHeader ? 1 : 0)
    {}

    void feed(QStringView text);
    // A part may end here: at the start of a line, outside double quotes.
    bool atLineStart() const { return !quoted_ && field_ == 0; }
    // The text has ended. Every line the program writes ends with its line end, so a last line
    // without one (more than blanks) was cut short while it was written: it is not read, and
    // noted as such.
    void endText();
    ScannedPart take() { return std::move(part_); }

private:
    void storeField(QStringView field);
    void endLine();
    QStringView own(int column, QStringView text);
    void gatherPoints();

    const ColumnOrder &order_;
    const qint64 expectedUnits_;
    qint64 unitsSeen_ = 0;
    bool reserved_ = false;
    ScannedPart part_;
    // The cells of the line being read: slices of the text, or copies of their own in owned_.
    std::array<QStringView, LogStore::ColumnCount> cells_{};
    std::array<std::u16string, LogStore::ColumnCount> owned_;
    qsizetype line_;
    qsizetype gathered_ = 0; // rows whose points are gathered
    int field_ = 0;
    bool lineHasText_ = false;
    bool quoted_ = false;
    // A field that held a double quote, or went on from the last piece, is put together here;
    // other fields are slices of the text.
    std::u16string assembled_;
    bool assembling_ = false;
};

// The whole file scanned, in one part or two: the log that takes the log's place.
CsvImport scannedLog(ScannedPart &&whole, ScannedPart *next = nullptr);
