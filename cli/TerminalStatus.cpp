/*
 * Builds the run's status text and throttles its output to a stdio stream. show and progress both
 * pass through update, which drops a repeat of the shown line, holds back a line arriving too soon
 * after the last write, and otherwise writes it. message breaks into the status line with a line
 * that stays, and finish writes the held-back line. shown_, pending_, lineOpen_ and lastWrite_
 * carry this state between calls.
 */
#include "cli/TerminalStatus.h"

#include "common/NumberText.h"
#include "common/StatusText.h"
#include "common/TimeSpan.h"

namespace {
// On a terminal every status waits 100 ms after the last write. As lines, show is never delayed
// while progress waits 1000 ms.
constexpr int TerminalEveryMs = 100;
constexpr int LinesEveryMs = 1000;
} // namespace

QString runStatusText(const RunFigures &f)
{
    QString text = QStringLiteral("Logged %1 readings over %2").arg(f.readings).arg(TimeSpanText(f.elapsedMs));
    // The rate counts the steps between readings over the time to the newest one. For example, 11
    // readings with the newest at 5000 ms give 10 * 1000 / 5000 = 2, shown as "2/s".
    if (f.readings > 1 && f.lastReadingMs > 0)
        text += QStringLiteral(", ") + generalNumberText(RoundSignificant((f.readings - 1) * 1000.0 / f.lastReadingMs, 3, RoundNearest))
            + QStringLiteral("/s");
    if (f.behind > 0)
        text += QStringLiteral(" - %1 readings behind!").arg(f.behind);
    return text;
}

TerminalStatus::TerminalStatus(std::FILE *stream, bool terminal, bool verbose) : stream_(stream), terminal_(terminal), verbose_(verbose) {}

void TerminalStatus::show(const QString &text)
{
    update(text, terminal_ ? TerminalEveryMs : 0);
}

void TerminalStatus::progress(const QString &text)
{
    update(text, terminal_ ? TerminalEveryMs : LinesEveryMs);
}

void TerminalStatus::update(const QString &text, int everyMs)
{
    if (!terminal_ && !verbose_)
        return;
    const QString line = statusLineText(text);
    if (line == shown_) {
        // A repeat also drops any held-back line, since the text it would have replaced is current
        // again.
        pending_.clear();
        return;
    }
    // lastWrite_ is invalid before the first write, so the first status goes out at once. A held
    // line is written only by a later update or by finish.
    if (lastWrite_.isValid() && lastWrite_.elapsed() < everyMs) {
        pending_ = line;
        return;
    }
    write(line);
}

void TerminalStatus::write(QString line)
{
    pending_.clear();
    shown_ = line;
    lastWrite_.start();
    if (terminal_) {
        // Back to the start of the line, the text, the rest of the line cleared.
        std::fprintf(stream_, "\r%s\x1b[K", line.toLocal8Bit().constData());
        lineOpen_ = true;
    } else {
        std::fprintf(stream_, "%s\n", line.toLocal8Bit().constData());
    }
    std::fflush(stream_);
}

void TerminalStatus::message(const QString &line)
{
    // Lines of statuses: the status just written says it already.
    if (!terminal_ && !shown_.isEmpty() && statusLineText(line) == shown_) {
        shown_.clear();
        return;
    }
    if (lineOpen_) {
        // Erases the open status line so the message starts at column zero.
        std::fputs("\r\x1b[K", stream_);
        lineOpen_ = false;
    }
    std::fprintf(stream_, "k472-log: %s\n", statusLineText(line).toLocal8Bit().constData());
    std::fflush(stream_);
    // The status comes back below the message at its next change.
    shown_.clear();
    pending_.clear();
}

void TerminalStatus::finish()
{
    if (!pending_.isEmpty())
        write(pending_);
    // The closing newline leaves the last status on screen and the cursor below it.
    if (lineOpen_) {
        std::fputs("\n", stream_);
        lineOpen_ = false;
    }
    std::fflush(stream_);
}
