#include "cli/InfluxLine.h"

#include "cli/ReadingUnits.h"
#include "common/NumberText.h"
#include "logging/LogStore.h"

namespace {

// A tag's value with the characters the protocol reserves escaped; nothing when empty, as the
// protocol has no empty tag values.
void appendTag(QByteArray &out, const char *key, const QString &value)
{
    if (value.isEmpty())
        return;
    out += ',';
    out += key;
    out += '=';
    for (const char c : value.toUtf8()) {
        if (c == ',' || c == '=' || c == ' ' || c == '\\')
            out += '\\';
        out += c == '\n' || c == '\r' ? ' ' : c;
    }
}

void appendNumberField(QByteArray &out, const char *key, double value)
{
    if (!out.endsWith(' '))
        out += ',';
    out += key;
    out += '=';
    char text[GeneralNumberChars];
    out.append(text, writeGeneralNumberText(value, text));
}

} // namespace

QByteArray influxLine(const LogStore &store, qsizetype row, const QString &meter, qint64 utcMs)
{
    QByteArray out = "k472";
    const QString mainUnits = store.header(LogStore::Data1Column);
    appendTag(out, "meter", meter);
    appendTag(out, "function", readingUnits(mainUnits).function);
    appendTag(out, "main_units", mainUnits);
    appendTag(out, "second_units", store.header(LogStore::Data2Column));
    out += ' ';
    double value = 0;
    if (store.readNumber(row, LogStore::Data1Column, value))
        appendNumberField(out, "main", value);
    if (store.readNumber(row, LogStore::Data2Column, value))
        appendNumberField(out, "second", value);
    if (store.readNumber(row, LogStore::TimeStampColumn, value))
        appendNumberField(out, "elapsed", value);
    // The reading's number is always there, so a line of two "--" readings still has a field.
    if (!out.endsWith(' '))
        out += ',';
    out += "id=";
    out += store.readNumber(row, LogStore::IndexColumn, value) ? QByteArray::number(qint64(value)) : QByteArray::number(row + 1);
    out += "i ";
    out += QByteArray::number(utcMs * 1000000) + '\n';
    return out;
}
