#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdio>

// How a run is going, for the status line: readings, the run's time, the rate, how far behind.
struct RunFigures {
    qint64 readings = 0;
    qint64 elapsedMs = 0;
    qint64 behind = 0;        // readings the run is behind its interval, as the window reports them
    qint64 lastReadingMs = 0; // the run's time at its newest reading
};
// "Logged 1235 readings over 20m 34s, 1/s" (the rate of the steps between the first and the
// newest reading, so it holds still between readings), and " - 3 readings behind!" when it is.
QString runStatusText(const RunFigures &figures);

// The status on standard error: on a terminal one line, written over (at most ten times a
// second); elsewhere nothing, or with verbose a line for each status, the run's progress at most
// once a second (its last one always). Messages are whole lines that stay; as lines, one that
// repeats the status just written is not written again.
class TerminalStatus {
public:
    TerminalStatus(std::FILE *stream, bool terminal, bool verbose);

    // What the link and the run report.
    void show(const QString &text);
    // How the run is going, every reading.
    void progress(const QString &text);
    void message(const QString &line);
    // Writes a status held back by the rate limit, and ends the status line.
    void finish();

private:
    void update(const QString &text, int everyMs);
    void write(QString line);

    std::FILE *stream_;
    bool terminal_;
    bool verbose_;
    QString shown_;
    QString pending_;
    bool lineOpen_ = false;
    QElapsedTimer lastWrite_;
};
