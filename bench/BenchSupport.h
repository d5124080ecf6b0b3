#pragma once

#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <memory>

class HandOver;
class LogBook;
class QObject;
class Simulator;
class TControlForm;
class TLoggerSettingsForm;

// Every figure is reported as the minimum, median and maximum of three runs.
void threeRuns(benchmark::internal::Benchmark *b);

// The median of some figures (the values are copied and sorted).
double median(std::vector<double> values);

// A k472-sim process on an ephemeral loopback port, stopped with this object.
class SimProcess {
public:
    explicit SimProcess(const QStringList &arguments);
    ~SimProcess();
    bool running() const { return port_ != 0; }
    quint16 port() const { return port_; }
    qint64 pid() const { return process_.processId(); }

private:
    QProcess process_;
    quint16 port_ = 0;
};

// An in-process simulator on loopback TCP and a pseudo-terminal that answers at once; paced: the
// pseudo-terminal runs at 9600 baud.
std::unique_ptr<Simulator> startSim(bool paced, qint64 logCount = 0);

// The program beside this benchmark in the build tree.
QString builtProgram(const QString &name);

// CPU seconds (user + system) a process, or one of its threads, has used so far; -1 if unknown.
double cpuSeconds(qint64 pid);
double threadCpuSeconds(qint64 pid, qint64 tid);
// CPU seconds of the threads of a process that carry this name (the link thread is "Updater").
double namedThreadsCpuSeconds(qint64 pid, const QByteArray &name);
// Resident memory of a process in MB; -1 if unknown.
double residentMb(qint64 pid);

// Lines in a text file: a k472-sim trace holds one per command received.
qint64 lineCount(const QString &path);

// The main window with its own settings file in dir, keeping its log in book and talking to the link
// thread through link (its own when not given), shown and exposed; null if it did not show.
std::unique_ptr<TControlForm> shownForm(const QTemporaryDir &dir, LogBook *book = nullptr, std::shared_ptr<HandOver> link = nullptr);
// Connects the window over TCP to tcpPort (kind Network) or to ptyPath (Serial); false if it does not get there.
bool connectForm(TControlForm &form, int kind, const QString &ptyPath, quint16 tcpPort);
// The window's link thread has ended.
bool linkThreadGone(const TControlForm &form);
// The panel shows a main reading in Vdc: the units are locked.
bool showsVdcReading(const TControlForm &form);
// Sets the logging interval in the logger settings dialog attached to the window, as a user does.
void setLogInterval(TControlForm &form, const TLoggerSettingsForm &dialog, const QString &seconds);

// A part of a window by its object name.
template <class T>
T *partOf(const QObject &window, const char *name)
{
    return window.template findChild<T *>(QLatin1String(name));
}
