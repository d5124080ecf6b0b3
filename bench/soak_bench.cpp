// The soak: the real program (k472-link) as a user runs it for thirty minutes (scripts/bench --quick:
// two), against a k472-sim program that answers at once, logging at the fastest interval with the
// table and graph windows shown, continuing a log of five million readings that it recovered from
// its crash journal at start (written here as a crashed run would have left it).
//
// Each minute: the window thread's CPU, the program's resident memory, and the readings logged
// (from the journal's growth). The window's responsiveness is measured from outside: every 10 ms the
// X server hands the window a _NET_WM_PING, which its event loop answers; the longest wait for an
// answer is the longest stall, beside the same over a minute connected but not logging. A ping lost
// on the way (a later one answered, it never) is counted apart.
#include "bench/BenchSupport.h"
#include "logging/LogJournal.h"
#include "logging/LogStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

const qsizetype Prefilled = benchSize(5'000'000, 100'000);
const int SoakMinutes = int(benchSize(30, 2));
const int BaselineMs = int(benchSize(60'000, 10'000));
const QString Idn = QStringLiteral("ORVELTRON, K472, 0, 1.01");

// Round trips of _NET_WM_PING to one window: its event loop answers each, so the wait is how long
// the loop took to come round.
class WindowPing {
public:
    explicit WindowPing(xcb_window_t window) : connection_(xcb_connect(nullptr, nullptr)), window_(window)
    {
        if (xcb_connection_has_error(connection_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        protocols_ = atom("WM_PROTOCOLS");
        ping_ = atom("_NET_WM_PING");
        // The answers go to the root window, to those who watch its structure.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }
    ~WindowPing() { xcb_disconnect(connection_); }
    WindowPing(const WindowPing &) = delete;
    WindowPing &operator=(const WindowPing &) = delete;

    bool usable() const { return !xcb_connection_has_error(connection_) && ping_ != XCB_ATOM_NONE; }

    struct Waits {
        double longestMs = 0;
        int lost = 0; // pings whose answer never came while a later ping's did
    };

    // Pings every periodMs for ms: the longest wait for an answer, milliseconds. An answer missing
    // after a second is followed by another ping; when that one is answered first, the first was
    // lost on the way (counted, its wait not), else the first answer's whole wait is the stall.
    Waits measure(int ms, int periodMs = 10)
    {
        QElapsedTimer clock;
        clock.start();
        Waits waits;
        while (clock.elapsed() < ms) {
            const qint64 sent = clock.nsecsElapsed();
            const uint32_t first = ++serial_;
            send(first);
            qint64 lastSent = sent;
            bool answered = false;
            while (!answered && clock.elapsed() < ms) {
                const uint32_t serial = awaitAnswer(first, clock, std::min<qint64>(ms, lastSent / 1'000'000 + LostAfterMs));
                answered = serial != 0;
                if (serial == first) {
                    waits.longestMs = std::max(waits.longestMs, double(clock.nsecsElapsed() - sent) / 1e6);
                } else if (answered) {
                    ++waits.lost;
                    waits.longestMs = std::max(waits.longestMs, double(clock.nsecsElapsed() - lastSent) / 1e6);
                } else {
                    lastSent = clock.nsecsElapsed();
                    send(++serial_);
                }
            }
            if (!answered) // still waiting when the time ran out
                waits.longestMs = std::max(waits.longestMs, double(clock.nsecsElapsed() - sent) / 1e6);
            const qint64 next = sent + qint64(periodMs) * 1'000'000;
            if (clock.nsecsElapsed() < next)
                QThread::usleep(quint64(next - clock.nsecsElapsed()) / 1000);
        }
        return waits;
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, uint16_t(strlen(name)), name),
                                                               nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return a;
    }

    void send(uint32_t serial)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window_;
        event.type = protocols_;
        event.data.data32[0] = ping_;
        event.data.data32[1] = serial; // the time stamp field, echoed back
        event.data.data32[2] = window_;
        xcb_send_event(connection_, 0, window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        xcb_flush(connection_);
    }

    // The serial of the first answer to a ping from `first` on, before the clock reaches untilMs; 0
    // when none came.
    uint32_t awaitAnswer(uint32_t first, const QElapsedTimer &clock, qint64 untilMs)
    {
        pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
        while (clock.elapsed() < untilMs) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(connection_)) {
                const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
                const uint32_t serial = message->data.data32[1];
                const bool answer = (event->response_type & 0x7F) == XCB_CLIENT_MESSAGE && message->data.data32[0] == ping_
                    && serial >= first;
                free(event);
                if (answer)
                    return serial;
            }
            ::poll(&fd, 1, 50);
        }
        return 0;
    }

    xcb_connection_t *connection_;
    xcb_window_t window_;
    xcb_window_t root_ = 0;
    xcb_atom_t protocols_ = XCB_ATOM_NONE;
    xcb_atom_t ping_ = XCB_ATOM_NONE;
    uint32_t serial_ = 0;
    static constexpr qint64 LostAfterMs = 1000;
};

// A crashed run's journal in folder: `rows` readings 50 ms apart (the fastest interval), the main
// reading in Vdc, the second display off. Its size in bytes.
qint64 leaveJournal(const QString &folder, qsizetype rows)
{
    LogStore log;
    log.setUnitHeaders(QStringLiteral("Vdc"), QString());
    for (qsizetype i = 0; i < rows; ++i) {
        const double noise = double((i * 7919) % 1000) / 1e6;
        log.appendRow(
            {LogCell::number(double(i + 1)), LogCell::number(double(i) * 0.05), LogCell::number(1.234 + noise), LogCell::dashes()});
    }
    LogJournal journal(folder);
    if (!journal.claimed() || journal.append(log, 0, Idn))
        return -1;
    journal.waitForSync();
    return QFileInfo(journal.path()).size();
}

double journalBytes(const QString &folder)
{
    qint64 bytes = 0;
    for (const QFileInfo &file : QDir(folder).entryInfoList({QStringLiteral("*.csv")}, QDir::Files))
        bytes += file.size();
    return double(bytes);
}

void BM_SoakRealProgram(benchmark::State &state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return state.SkipWithError("needs an X display: scripts/bench runs one under Xvfb");
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString trace = dir.filePath(QStringLiteral("trace.txt"));
        SimProcess sim({QStringLiteral("--latency"), QStringLiteral("0"), QStringLiteral("--trace"), trace});
        const QString settings = dir.filePath(QStringLiteral("settings.xml"));
        if (!sim.running() || !Program::writeSettings(settings, sim.port(), 0))
            return state.SkipWithError("k472-sim did not start");
        const QString data = dir.filePath(QStringLiteral("data"));
        const QString journals = data + QStringLiteral("/k472-link");
        const qint64 prefilledBytes = leaveJournal(journals, Prefilled);
        if (prefilledBytes <= 0)
            return state.SkipWithError("no journal to recover");
        const double bytesPerLine = double(prefilledBytes) / double(Prefilled);

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        program.setProcessEnvironment(env);
        program.start(builtProgram(QStringLiteral("k472-link")), {QStringLiteral("--settings"), settings});
        const qint64 pid = program.waitForStarted() ? program.processId() : 0;
        const QString window = pid ? Program::findWindow(pid, QStringLiteral("K472-PC Link")) : QString();
        if (window.isEmpty())
            return state.SkipWithError("the program's window did not appear");
        // The question whether to recover the journal: its default answer loads it.
        const QString question = Program::findWindow(pid, QStringLiteral("Confirm"), 120000);
        if (question.isEmpty())
            return state.SkipWithError("the program did not offer its journal");
        for (int attempt = 0; attempt < 10 && !Program::findWindow(pid, QStringLiteral("Confirm"), 0).isEmpty(); ++attempt) {
            QThread::msleep(1000); // the box takes keys once it has settled
            // Typed as a user types, to the focused box: a key sent to the box's window by name
            // loses its release when the press closes the box, and the X server repeats it.
            Program::xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        }
        // The recovered log shows in the table; the graph window is shown by its key.
        if (Program::findWindow(pid, QStringLiteral("Logger"), 60000).isEmpty())
            return state.SkipWithError("the journal was not recovered");
        if (Program::findWindow(pid, QStringLiteral("Log Graph"), 500).isEmpty())
            Program::clickPanel(window, Program::ShowGraphKey);
        if (Program::findWindow(pid, QStringLiteral("Log Graph")).isEmpty())
            return state.SkipWithError("the graph window did not show");
        Program::clickPanel(window, Program::PowerKey);
        for (int i = 0; i < 100 && lineCount(trace) < 10; ++i)
            QThread::msleep(100);
        if (lineCount(trace) < 10)
            return state.SkipWithError("the program did not connect");

        WindowPing ping(xcb_window_t(window.toULong()));
        if (!ping.usable())
            return state.SkipWithError("no X connection for the pings");
        const WindowPing::Waits idle = ping.measure(BaselineMs);
        const double idleStall = idle.longestMs;
        std::fprintf(stderr, "soak baseline: connected, not logging, longest stall %.1f ms, %d pings lost\n", idleStall, idle.lost);

        const double journalAtStart = journalBytes(journals);
        Program::clickPanel(window, Program::RunStopKey);
        // The first readings reach the journal once the run has started on the recovered log.
        QElapsedTimer started;
        started.start();
        while (journalBytes(journals) <= journalAtStart && started.elapsed() < 120'000)
            QThread::msleep(100);
        if (journalBytes(journals) <= journalAtStart)
            return state.SkipWithError("the run did not start (a question open?)");
        std::fprintf(stderr, "soak: the first readings reached the journal %.1f s after RUN/STOP\n", double(started.elapsed()) / 1000);

        double longestStall = 0;
        int lostPings = idle.lost;
        std::vector<double> uiCpuPercent, rssMb, readings;
        double ui = threadCpuSeconds(pid, pid);
        double journal = journalBytes(journals);
        const double rssAtStart = residentMb(pid);
        for (int minute = 1; minute <= SoakMinutes; ++minute) {
            const WindowPing::Waits waits = ping.measure(60'000);
            const double stall = waits.longestMs;
            longestStall = std::max(longestStall, stall);
            lostPings += waits.lost;
            const double uiNow = threadCpuSeconds(pid, pid);
            const double journalNow = journalBytes(journals);
            uiCpuPercent.push_back(100 * (uiNow - ui) / 60);
            rssMb.push_back(residentMb(pid));
            readings.push_back((journalNow - journal) / bytesPerLine);
            std::fprintf(stderr,
                         "soak minute %d: window thread %.2f %% of a core, resident %.1f MB, %.0f readings logged, longest stall %.1f ms, "
                         "%d pings lost, load %.2f\n",
                         minute, uiCpuPercent.back(), rssMb.back(), readings.back(), stall, waits.lost, loadAverage());
            ui = uiNow;
            journal = journalNow;
        }
        program.kill();
        program.waitForFinished();

        double logged = 0;
        for (double r : readings)
            logged += r;
        state.counters["prefilled_readings"] = double(Prefilled);
        state.counters["readings_per_min"] = logged / SoakMinutes;
        state.counters["ui_cpu_percent_first_min"] = uiCpuPercent.front();
        state.counters["ui_cpu_percent_last_min"] = uiCpuPercent.back();
        state.counters["rss_mb_at_start"] = rssAtStart;
        state.counters["rss_mb_at_end"] = rssMb.back();
        state.counters["rss_growth_bytes_per_reading"] = (rssMb.back() - rssAtStart) * 1024 * 1024 / std::max(1.0, logged);
        reportStall(state, "idle_longest_stall_ms", idleStall);
        reportStall(state, "logging_longest_stall_ms", longestStall);
        state.counters["lost_pings"] = lostPings;
    }
}
BENCHMARK(BM_SoakRealProgram)->Apply(threeRuns)->UseRealTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
