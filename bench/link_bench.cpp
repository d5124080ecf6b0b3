// What the link costs on top of the wire, and how long the window ever waits on it.
#include "acquisition/HandOver.h"
#include "common/ConnectionTypes.h"
#include "app/ControlForm.h"
#include "link/LinkContext.h"
#include "link/LinkSession.h"
#include "sim/Simulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

class QuietContext : public LinkContext {
public:
    void status(const QString &) override {}
    void trace(const QString &) override {}
    void txLamp(bool) override {}
    void rxLamp(bool) override {}
    int connectionState() const override { return Connected; }
    void setConnectionState(int) override {}
    bool stopRequested() const override { return false; }
    void pause(int) override {}
    bool takeResyncNeeded() override { return false; }
};

std::unique_ptr<Simulator> startSim(bool paced, qint64 logCount = 0)
{
    Simulator::Options options;
    options.pty = true;
    options.pacedSerial = paced;
    options.meter.logCount = logCount;
    options.meter.latencyMs = 0; // the wire and the program, not a meter's measurement time
    auto sim = std::make_unique<Simulator>(options);
    sim->start();
    return sim;
}

// The program's exchange over loopback TCP.
void BM_LinkExchangeTcp(benchmark::State &state)
{
    auto sim = startSim(false);
    QuietContext context;
    LinkSession link({Network, {}, QStringLiteral("127.0.0.1"), sim->tcpPort()}, context);
    QString message;
    link.open(&message);
    for (auto _ : state)
        benchmark::DoNotOptimize(link.Query(QStringLiteral("READ?")));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LinkExchangeTcp)->UseRealTime()->MinTime(2.0);

// A bare client doing the same line exchange with the same simulator.
void BM_BareExchangeTcp(benchmark::State &state)
{
    auto sim = startSim(false);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, sim->tcpPort());
    socket.waitForConnected();
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    for (auto _ : state) {
        socket.write("READ?\r\n");
        socket.flush();
        while (!socket.canReadLine())
            socket.waitForReadyRead(1000);
        benchmark::DoNotOptimize(socket.readLine());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareExchangeTcp)->UseRealTime()->MinTime(2.0);

// "*OPC?" LF out and "1" CR LF back: 9 bytes on a 960 byte/s wire.
void BM_LinkExchangePacedSerial(benchmark::State &state)
{
    auto sim = startSim(true);
    QuietContext context;
    LinkSession link({Serial, sim->ptyPath(), {}, 0}, context);
    QString message;
    link.open(&message);
    for (auto _ : state)
        benchmark::DoNotOptimize(link.Query(QStringLiteral("*OPC?")));
    const double wireLimit = 960.0 / 9.0;
    state.counters["exchanges_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["wire_limit_per_s"] = wireLimit;
}
BENCHMARK(BM_LinkExchangePacedSerial)->UseRealTime()->Iterations(300);

// A bare client on the same paced pseudo-terminal: what the simulated wire itself allows.
void BM_BareExchangePacedSerial(benchmark::State &state)
{
    auto sim = startSim(true);
    const int fd = ::open(sim->ptyPath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    for (auto _ : state) {
        if (::write(fd, "*OPC?\n", 6) != 6)
            break;
        char c = 0;
        while (::read(fd, &c, 1) == 1 && c != '\n') {
        }
    }
    ::close(fd);
    state.counters["exchanges_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareExchangePacedSerial)->UseRealTime()->Iterations(300);

// The window's longest stall: a 1 ms timer on the UI thread measures the largest gap between its ticks.
class StallMeter {
public:
    StallMeter()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (clock_.isValid())
                worst_ = std::max(worst_, clock_.nsecsElapsed() / 1e6);
            clock_.restart();
        });
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.start(1);
    }
    double worstMs() const { return worst_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    double worst_ = 0;
};

void BM_UiStallSilentMeter(benchmark::State &state)
{
    QTemporaryDir dir;
    for (auto _ : state) {
        auto sim = startSim(false);
        sim->faults().silence(1);
        TControlForm form({dir.filePath("s.xml"), false, QSize(1920, 1080)});
        form.Connection.ConnectionKind = Serial;
        form.Connection.strCOMPort = sim->ptyPath();
        StallMeter meter;
        form.Connect();
        if (!QTest::qWaitFor([&] { return form.ConnectionState == Disconnected && !form.UpdaterThread; }, 10000))
            state.SkipWithError("the attempt did not end");
        state.counters["max_ui_stall_ms"] = meter.worstMs();
    }
}
BENCHMARK(BM_UiStallSilentMeter)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_UiStallLogTransfer(benchmark::State &state)
{
    QTemporaryDir dir;
    const int kind = int(state.range(0));
    for (auto _ : state) {
        auto sim = startSim(false, 200000);
        TControlForm form({dir.filePath("s.xml"), false, QSize(1920, 1080)});
        form.Connection.ConnectionKind = kind;
        form.Connection.strCOMPort = sim->ptyPath();
        form.Connection.strTCPHost = QStringLiteral("127.0.0.1");
        form.Connection.iTCPPort = sim->tcpPort();
        form.Connect();
        if (!QTest::qWaitFor([&] { return form.ConnectionState == Connected; }, 5000)) {
            state.SkipWithError("not connected");
            break;
        }
        StallMeter meter;
        const quint64 id = quint64(1) << 40; // beyond the display cycle's own command numbers
        form.Link->handCommand(id, QStringLiteral("LOG?"));
        std::optional<QString> reply;
        if (!QTest::qWaitFor([&] { return (reply = form.Link->takeResult(id)).has_value(); }, 60000))
            state.SkipWithError("no log reply");
        state.counters["max_ui_stall_ms"] = meter.worstMs();
        state.counters["log_bytes"] = double(reply.value_or(QString()).size());
    }
}
BENCHMARK(BM_UiStallLogTransfer)->Arg(Network)->Arg(Serial)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
