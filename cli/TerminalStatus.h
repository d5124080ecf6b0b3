#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdio>

// How a run is going, for the status line: readings, the run's time, the rate, how far behind.
struct RunFigures {
    qint64 readings = 0;
    qint64 elapsedMs = 0;
    qint64 behind = 0; // readings the run is behind its interval, as the window reports them
};
// "Logged 1234 readings over 20m 34s, 1/s", and " - 3 readings behind!" when it is.
QString runStatusText(const RunFigures &figures);

// The status on standard error: on a terminal one line, written over (at most ten times a
// second); elsewhere nothing, or with verbose a line for each change, at most one a second, the
// last one always. Messages are whole lines that stay.
class TerminalStatus {
public:
    TerminalStatus(std::FILE *stream, bool terminal, bool verbose);

    void show(const QString &text);
    void message(const QString &line);
    // Writes a status held back by the rate limit, and ends the status line.
    void finish();

private:
    void write(QString line);

    std::FILE *stream_;
    bool terminal_;
    bool verbose_;
    QString shown_;
    QString pending_;
    bool lineOpen_ = false;
    QElapsedTimer lastWrite_;
};
