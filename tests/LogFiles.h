#pragma once

// Logs and log-file bytes for the tests of the log's files.

#include "SettingsFiles.h"
#include "logging/CsvExport.h"
#include "logging/LogBook.h"
#include "logging/LogStore.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <optional>

inline const QString TestIdn = QStringLiteral("ORVELTRON, K472, 0, 1.01");

// The bytes of the log file the export writes for a log.
inline QByteArray exported(const LogStore &log, const ColumnOrder &order = NaturalColumnOrder, const QString &identification = TestIdn)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(writeCsv(buffer, log, identification, order));
    return buffer.data();
}

// A row of numbers, "--" for a reading that is not.
inline std::array<LogCell, LogStore::ColumnCount> readingRow(double id, double time, std::optional<double> main,
                                                             std::optional<double> second)
{
    const auto cell = [](std::optional<double> v) { return v ? LogCell::number(*v) : LogCell::dashes(); };
    return {LogCell::number(id), LogCell::number(time), cell(main), cell(second)};
}

// Two readings in V and Hz, the second 2nd reading not valid.
inline LogStore twoReadings()
{
    LogStore log;
    log.setUnitHeaders("V", "Hz");
    log.appendRow(readingRow(1, 0, 1.2345, 50.01));
    log.appendRow(readingRow(2, 1, 1.2347, std::nullopt));
    return log;
}

// Every cell of two logs, as the table shows them, and their headers.
inline bool sameLog(const LogStore &a, const LogStore &b)
{
    if (a.rowCount() != b.rowCount())
        return false;
    for (int c = 0; c < LogStore::ColumnCount; ++c) {
        if (a.header(c) != b.header(c))
            return false;
        for (qsizetype r = 0; r < a.rowCount(); ++r)
            if (a.cellText(r, c) != b.cellText(r, c) || a.cellNumber(r, c) != b.cellNumber(r, c))
                return false;
    }
    return true;
}

// The book holds this log, saved or not, as if a file had just been read into it.
inline void holdLog(LogBook &book, LogStore log, bool saved = false)
{
    log.LogSaved = saved;
    LogPoints points = LogPoints::of(log);
    const GraphTitles titles{mainAxisTitle(log.header(LogStore::Data1Column)), subAxisTitle(log.header(LogStore::Data2Column))};
    book.replace(std::move(log), std::move(points), titles);
}
