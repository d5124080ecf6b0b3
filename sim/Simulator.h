#pragma once

#include "sim/Faults.h"
#include "sim/MeterProtocol.h"
#include "sim/SimTrace.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QString>
#include <QThread>
#include <functional>
#include <memory>

class SimWorker;

// The simulated K472 on loopback TCP and on a pseudo-terminal, running in a thread of its own.
// Tests use it in-process; k472-sim wraps it in a command line.
class Simulator {
public:
    struct Options {
        bool tcp = true;
        QHostAddress listenAddress = QHostAddress::LocalHost;
        quint16 tcpPort = 0; // 0: an ephemeral port
        bool pty = false;
        QString ptyLink; // also reachable under this path, when set
        bool pacedSerial = false;
        MeterSettings meter;
        QString traceFile;
    };

    explicit Simulator(Options options);
    ~Simulator();

    bool start(QString *error = nullptr);
    void stop();

    quint16 tcpPort() const;
    QString ptyPath() const; // the link path when one was asked for, else the device

    FaultPlan &faults() { return faults_; }
    MeterProtocol &meter() { return protocol_; }
    const SimTrace &trace() const { return trace_; }
    void clearTrace() { trace_.clear(); }

    // Waits until the trace holds a line for which the test holds; false at the deadline.
    bool waitForTrace(const std::function<bool(const QStringList &)> &test, QDeadlineTimer deadline) const;

    void dropClient(); // closes the TCP connection now
    void refuseConnections(bool refuse);
    void vanishSerial();  // the serial device disappears
    bool restoreSerial(); // and comes back under the same link path
    bool serialPresent() const;

private:
    Options options_;
    FaultPlan faults_;
    MeterProtocol protocol_{faults_};
    SimTrace trace_;
    QThread thread_;
    SimWorker *worker_ = nullptr;
};
