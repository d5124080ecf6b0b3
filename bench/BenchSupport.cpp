/*
 * Helpers shared by the benchmarks: repetition statistics, a simulator run in-process or as a
 * separate k472-sim process, CPU time and memory read from Linux /proc files, and a TControlForm
 * driven through object names as a user would. The /proc readers give -1 when a file is missing or
 * too short. The form helpers rely on QTest waits with timeouts, so a QApplication must exist.
 */
#include "bench/BenchSupport.h"

#include "acquisition/UpdateThread.h"
#include "gui/ControlForm.h"
#include "gui/LoggerSettingsForm.h"
#include "sim/Simulator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <unistd.h>

void threeRuns(benchmark::internal::Benchmark *b)
{
    // Each benchmark runs three times and reports only aggregates, min and max added beside the
    // library's own.
    b->Repetitions(3)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); });
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // Examples: {3, 1, 2} gives 2; {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5; empty gives 0.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::unique_ptr<Simulator> startSim(bool paced, qint64 logCount)
{
    Simulator::Options options;
    options.pty = true;
    options.pacedSerial = paced;
    options.meter.latencyMs = 0;
    options.meter.logCount = logCount;
    auto sim = std::make_unique<Simulator>(options);
    sim->start();
    return sim;
}

QString builtProgram(const QString &name)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../") + name;
}

SimProcess::SimProcess(const QStringList &arguments)
{
    process_.start(builtProgram(QStringLiteral("k472-sim")), QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
    if (!process_.waitForReadyRead(5000))
        return;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral(R"(TCP 127\.0\.0\.1:(\d+))")).match(QString::fromLatin1(process_.readLine()));
    port_ = quint16(m.captured(1).toUInt());
}

SimProcess::~SimProcess()
{
    // kill, then wait, so no simulator process outlives the benchmark.
    process_.kill();
    process_.waitForFinished();
}

namespace {

// Fields of a /proc stat line after the command name, which may itself hold blanks.
QList<QByteArray> statFields(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = f.readAll();
    // The command name is in parentheses and can hold blanks or ")", so splitting starts two bytes
    // after the last ")", past it and its blank; the first item is field 3.
    return line.mid(line.lastIndexOf(')') + 2).split(' ');
}

double statCpuSeconds(const QString &path)
{
    // utime and stime are fields 14 and 15 of the line; the list starts at field 3.
    const QList<QByteArray> fields = statFields(path);
    if (fields.size() < 13)
        return -1;
    // Clock ticks to seconds: 250 + 50 ticks at 100 ticks per second give 3 s.
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

} // namespace

double cpuSeconds(qint64 pid)
{
    return statCpuSeconds(QStringLiteral("/proc/%1/stat").arg(pid));
}

double threadCpuSeconds(qint64 pid, qint64 tid)
{
    return statCpuSeconds(QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(tid));
}

double namedThreadsCpuSeconds(qint64 pid, const QByteArray &name)
{
    double sum = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + QLatin1Char('/') + tid + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            sum += std::max(0.0, threadCpuSeconds(pid, tid.toLongLong()));
    }
    return sum;
}

double residentMb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return -1;
}

qint64 lineCount(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
}

std::unique_ptr<TControlForm> shownForm(const QTemporaryDir &dir, LogBook *book, std::shared_ptr<HandOver> link)
{
    ControlFormOptions options{dir.filePath("s.xml"), false, QSize(1920, 1080)};
    options.logBook = book;
    options.handOver = std::move(link);
    auto form = std::make_unique<TControlForm>(options);
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        return nullptr;
    return form;
}

bool connectForm(TControlForm &form, int kind, const QString &ptyPath, quint16 tcpPort)
{
    ConnectionSettings link = form.connectionSettings();
    link.ConnectionKind = kind;
    link.strCOMPort = ptyPath;
    link.strTCPHost = QStringLiteral("127.0.0.1");
    link.iTCPPort = tcpPort;
    form.applyConnectionSettings(link);
    form.Connect();
    // Events are processed while waiting, up to 10 s, for the connected state.
    return QTest::qWaitFor([&] { return form.connectionState() == Connected; }, 10000);
}

bool linkThreadGone(const TControlForm &form)
{
    return !form.findChild<UpdateThread *>();
}

bool showsVdcReading(const TControlForm &form)
{
    const QLabel *reading = partOf<QLabel>(form, "CurrentReading");
    const QLabel *units = partOf<QLabel>(form, "UnitsLabel");
    return reading && units && reading->text() != QLatin1String("--") && units->text() == QLatin1String("Vdc");
}

void setLogInterval(TControlForm &form, const TLoggerSettingsForm &dialog, const QString &seconds)
{
    form.LogSettingsActionExecute();
    partOf<QLineEdit>(dialog, "LoggerIntervalEdit")->setText(seconds);
    partOf<QPushButton>(dialog, "OKButton")->click();
}
