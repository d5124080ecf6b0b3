/*
 * Makes text fit the one-line status display: trimControl strips unwanted characters at both ends,
 * then statusLineText turns the CR and LF left inside into blanks.
 */
#include "common/StatusText.h"

QString trimControl(const QString &text)
{
    // Every code up to U+0020 counts as unwanted, so tabs and line breaks at the ends go too.
    auto unwanted = [](QChar c) { return c.unicode() <= 0x20 || c.category() == QChar::Other_Control; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && unwanted(text.at(begin)))
        ++begin;
    while (end > begin && unwanted(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString statusLineText(const QString &text)
{
    QString line = trimControl(text);
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return line;
}
