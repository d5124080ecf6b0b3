/*
 * Turns the runs into one status line each, numbered from 1 in vector order. A run's length is
 * written by TimeSpanText and its first time stamp by generalNumberText.
 */
#include "logging/RunRecord.h"

#include "common/NumberText.h"
#include "common/TimeSpan.h"

QStringList runLines(const std::vector<RunRecord> &runs)
{
    QStringList lines;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const RunRecord &run = runs[i];
        // Only a run of exactly one reading says "reading".
        lines << QStringLiteral("Run %1: started %2, ran %3, %4 %5 from %6 s")
                     .arg(QString::number(i + 1), run.start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), TimeSpanText(run.lengthMs),
                          QString::number(run.readings), run.readings == 1 ? QStringLiteral("reading") : QStringLiteral("readings"),
                          generalNumberText(run.firstTimeStamp));
    }
    return lines;
}
