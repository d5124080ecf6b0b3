#pragma once

// Stand-in for the log store until it lands: the read interface the graph uses, rows of text cells.
#include <QLocale>
#include <QStringList>
#include <optional>

class LogStore {
public:
    enum Column { IndexColumn = 0, TimeStampColumn = 1, Data1Column = 2, Data2Column = 3 };
    qsizetype rowCount() const { return rows_.size(); }
    QString cellText(qsizetype row, int column) const { return rows_[row].value(column); }
    std::optional<double> cellNumber(qsizetype row, int column) const
    {
        bool ok = false;
        const double v = QLocale::c().toDouble(cellText(row, column), &ok);
        return ok ? std::optional<double>(v) : std::nullopt;
    }
    QString header(int column) const { return headers_.value(column); }

    void appendRow(const QStringList &cells) { rows_.append(cells); }
    void clear() { rows_.clear(); }

private:
    QList<QStringList> rows_;
    QStringList headers_{QStringLiteral("ID"), QStringLiteral("Time Stamp"), QString(), QString()};
};
