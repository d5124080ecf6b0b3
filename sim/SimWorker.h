/*
 * Declares the worker that Simulator creates and moves to its own thread, where its public calls
 * run. tcpPort, ptyPath and ptyPresent are plain fields the worker sets there for Simulator to
 * read.
 */
#pragma once

#include "sim/Simulator.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

class LineSession;
class PtyPort;

// Lives in the simulator's thread and owns the sockets and the pseudo-terminal.
class SimWorker : public QObject {
    Q_OBJECT
public:
    SimWorker(const Simulator::Options &options, MeterProtocol &protocol, SimTrace &trace);

    bool startAll(QString *error);
    void stopAll();
    void dropClient();
    void refuseConnections(bool refuse);
    void vanishSerial();
    bool restoreSerial(QString *error);

    quint16 tcpPort = 0;
    QString ptyPath;
    bool ptyPresent = false;

private:
    bool listen(QString *error);
    void acceptNext();
    bool openPty(QString *error);

    Simulator::Options options_;
    MeterProtocol &protocol_;
    SimTrace &trace_;
    QElapsedTimer clock_;
    QTcpServer *server_ = nullptr;
    // A QPointer, so it reads as null once the socket object is deleted.
    QPointer<QTcpSocket> client_;
    LineSession *clientSession_ = nullptr;
    PtyPort *pty_ = nullptr;
    LineSession *ptySession_ = nullptr;
    bool refusing_ = false;
};
