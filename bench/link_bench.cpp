// What the link costs on top of the wire, what the program's real path reaches, and how long the
// window ever waits on the link.
#include "acquisition/HandOver.h"
#include "app/ControlForm.h"
#include "bench/BenchSupport.h"
#include "common/ConnectionTypes.h"
#include "link/LinkContext.h"
#include "link/LinkSession.h"
#include "sim/Simulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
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

// The best case for a line exchange over loopback TCP: a blocking POSIX socket, one send per
// line, replies read in blocks.
class RawClient {
public:
    explicit RawClient(quint16 port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawClient()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool connected() const { return fd_ >= 0; }

    // Sends one line and returns the reply line without its CR LF; empty on failure.
    QByteArray exchange(const QByteArray &line)
    {
        if (::send(fd_, line.constData(), size_t(line.size()), 0) != line.size())
            return {};
        for (;;) {
            const qsizetype end = buffer_.indexOf("\r\n");
            if (end >= 0) {
                const QByteArray reply = buffer_.left(end);
                buffer_.remove(0, end + 2);
                return reply;
            }
            char chunk[4096];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0)
                return {};
            buffer_.append(chunk, n);
        }
    }

private:
    int fd_ = -1;
    QByteArray buffer_;
};

// Exchanges per second over one block of n exchanges.
template <typename Exchange>
double blockRate(int n, Exchange exchange)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < n; ++i)
        benchmark::DoNotOptimize(exchange());
    return n / (clock.nsecsElapsed() / 1e9);
}

// The program's exchange against the raw socket, each with a k472-sim process of its own that
// answers at once, in alternating blocks within one run: the ratio is the median of the pairs.
void BM_TcpExchangesLinkVsRawSocket(benchmark::State &state)
{
    constexpr int Pairs = 10;
    constexpr int BlockSize = 400;
    const QStringList answerAtOnce{QStringLiteral("--latency"), QStringLiteral("0")};
    SimProcess linkSim(answerAtOnce), rawSim(answerAtOnce);
    if (!linkSim.running() || !rawSim.running()) {
        state.SkipWithError("k472-sim did not start");
        return;
    }
    QuietContext context;
    LinkSession link({Network, {}, QStringLiteral("127.0.0.1"), linkSim.port()}, context);
    QString message;
    RawClient raw(rawSim.port());
    if (link.open(&message) != LinkSession::OpenResult::Open || !raw.connected()) {
        state.SkipWithError("no connection");
        return;
    }
    const QString read = QStringLiteral("READ?");
    const auto linkBlock = [&] { return blockRate(BlockSize, [&] { return link.Query(read); }); };
    const auto rawBlock = [&] { return blockRate(BlockSize, [&] { return raw.exchange("READ?\r\n"); }); };
    linkBlock();
    rawBlock();
    for (auto _ : state) {
        std::vector<double> linkRates, rawRates, ratios;
        for (int pair = 0; pair < Pairs; ++pair) {
            double linkRate, rawRate;
            if (pair % 2) {
                rawRate = rawBlock();
                linkRate = linkBlock();
            } else {
                linkRate = linkBlock();
                rawRate = rawBlock();
            }
            linkRates.push_back(linkRate);
            rawRates.push_back(rawRate);
            ratios.push_back(linkRate / rawRate);
        }
        state.counters["link_per_s"] = median(linkRates);
        state.counters["raw_socket_per_s"] = median(rawRates);
        state.counters["ratio"] = median(ratios);
    }
}
BENCHMARK(BM_TcpExchangesLinkVsRawSocket)->Apply(threeRuns)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);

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
    state.counters["exchanges_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["wire_limit_per_s"] = 960.0 / 9.0;
}
BENCHMARK(BM_LinkExchangePacedSerial)->Apply(threeRuns)->UseRealTime()->Iterations(200);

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
BENCHMARK(BM_BareExchangePacedSerial)->Apply(threeRuns)->UseRealTime()->Iterations(200);

// Exchanges through the link thread as the program runs it (lamps, status reports, hand-over to
// the shown window's display cycle) with a k472-sim process that answers at once, and what
// the window's thread spends meanwhile.
void BM_ExchangesRealPath(benchmark::State &state)
{
    constexpr int MeasureMs = 5000;
    QTemporaryDir dir;
    const QString tracePath = dir.filePath(QStringLiteral("trace.txt"));
    SimProcess sim({QStringLiteral("--latency"), QStringLiteral("0"), QStringLiteral("--trace"), tracePath});
    auto form = shownForm(dir);
    if (!sim.running() || !form || !connectForm(*form, Network, {}, sim.port())) {
        state.SkipWithError("not connected");
        return;
    }
    QTest::qWait(1000);
    const qint64 pid = QCoreApplication::applicationPid();
    for (auto _ : state) {
        const qint64 lines0 = lineCount(tracePath);
        const double ui0 = threadCpuSeconds(pid, pid);
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(MeasureMs);
        const double seconds = clock.elapsed() / 1000.0;
        state.counters["exchanges_per_s"] = (lineCount(tracePath) - lines0) / seconds;
        state.counters["ui_thread_percent"] = 100 * (threadCpuSeconds(pid, pid) - ui0) / seconds;
    }
}
BENCHMARK(BM_ExchangesRealPath)->Apply(threeRuns)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);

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

// The same meter on the shown window with nothing happening: the machine's own timer jitter.
double idleStallMs()
{
    StallMeter meter;
    QTest::qWait(3000);
    return meter.worstMs();
}

void BM_UiStallSilentMeter(benchmark::State &state)
{
    QTemporaryDir dir;
    for (auto _ : state) {
        auto sim = startSim(false);
        sim->faults().silence(1);
        auto form = shownForm(dir);
        if (!form) {
            state.SkipWithError("the window did not show");
            break;
        }
        state.counters["idle_max_stall_ms"] = idleStallMs();
        StallMeter meter;
        form->Connection.ConnectionKind = Serial;
        form->Connection.strCOMPort = sim->ptyPath();
        form->Connect();
        if (!QTest::qWaitFor([&] { return form->ConnectionState == Disconnected && !form->UpdaterThread; }, 10000))
            state.SkipWithError("the attempt did not end");
        state.counters["max_ui_stall_ms"] = meter.worstMs();
    }
}
BENCHMARK(BM_UiStallSilentMeter)->Apply(threeRuns)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_UiStallLogTransfer(benchmark::State &state)
{
    QTemporaryDir dir;
    const int kind = int(state.range(0));
    for (auto _ : state) {
        auto sim = startSim(false, 200000);
        auto form = shownForm(dir);
        if (!form) {
            state.SkipWithError("the window did not show");
            break;
        }
        state.counters["idle_max_stall_ms"] = idleStallMs();
        if (!connectForm(*form, kind, sim->ptyPath(), sim->tcpPort())) {
            state.SkipWithError("not connected");
            break;
        }
        StallMeter meter;
        {
            QMutexLocker lock(&form->Link->mutex);
            form->Link->replies.commandSlot = QStringLiteral("LOG?");
        }
        if (!QTest::qWaitFor([&] {
                QMutexLocker lock(&form->Link->mutex);
                return form->Link->replies.commandResultNew;
            }, 60000))
            state.SkipWithError("no log reply");
        QString reply;
        {
            QMutexLocker lock(&form->Link->mutex);
            reply = form->Link->replies.commandResult;
        }
        state.counters["max_ui_stall_ms"] = meter.worstMs();
        state.counters["log_bytes"] = double(reply.size());
    }
}
BENCHMARK(BM_UiStallLogTransfer)->ArgName("kind")->Arg(Network)->Arg(Serial)->Apply(threeRuns)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
