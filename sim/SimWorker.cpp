/*
 * Serves the meter protocol on the worker's thread. startAll opens a TCP listener, a
 * pseudo-terminal or both, and gives each channel a LineSession: received bytes are fed to the
 * session, and its send signal writes the replies back. TCP serves one client at a time, and each
 * disconnect accepts the next queued one. The fault controls close the listener, abort the client,
 * or drop the pty and reopen it with a fresh session.
 */
#include "sim/SimWorker.h"

#include "sim/LineSession.h"
#include "sim/PtyPort.h"

SimWorker::SimWorker(const Simulator::Options &options, MeterProtocol &protocol, SimTrace &trace)
    : options_(options), protocol_(protocol), trace_(trace)
{
    clock_.start();
}

bool SimWorker::startAll(QString *error)
{
    if (options_.tcp) {
        server_ = new QTcpServer(this);
        connect(server_, &QTcpServer::newConnection, this, &SimWorker::acceptNext);
        if (!listen(error))
            return false;
        // Recorded only after listening succeeds, so when options asked for port 0 this holds the
        // port the system actually chose.
        tcpPort = server_->serverPort();
    }
    if (options_.pty && !openPty(error))
        return false;
    return true;
}

bool SimWorker::listen(QString *error)
{
    // Once a port is known it is reused, so refusing and then accepting again listens on the same
    // port the clients were told.
    const quint16 port = tcpPort ? tcpPort : options_.tcpPort;
    if (server_->listen(options_.listenAddress, port))
        return true;
    if (error)
        *error = QStringLiteral("cannot listen on %1:%2: %3").arg(options_.listenAddress.toString()).arg(port).arg(server_->errorString());
    return false;
}

void SimWorker::acceptNext()
{
    // One client at a time; the next waits in the queue until this one has gone.
    if (client_ || !server_->hasPendingConnections())
        return;
    client_ = server_->nextPendingConnection();
    client_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    clientSession_ = new LineSession(protocol_, trace_, clock_, false, client_);
    QTcpSocket *socket = client_;
    connect(socket, &QTcpSocket::readyRead, clientSession_, [this, socket] {
        if (clientSession_)
            clientSession_->receive(socket->readAll());
    });
    connect(clientSession_, &LineSession::send, socket, [socket](const QByteArray &bytes) { socket->write(bytes); });
    connect(clientSession_, &LineSession::closeRequested, socket, [socket] {
        socket->flush();
        socket->disconnectFromHost();
    });
    // Both pointers are cleared before acceptNext, or it would return at once and leave the queued
    // connection waiting; the socket is freed later, outside its own signal.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        clientSession_ = nullptr;
        client_ = nullptr;
        socket->deleteLater();
        acceptNext();
    });
    // Lines a queued client sent while it waited are already buffered.
    if (socket->bytesAvailable() > 0)
        clientSession_->receive(socket->readAll());
}

void SimWorker::dropClient()
{
    if (client_)
        client_->abort();
}

void SimWorker::refuseConnections(bool refuse)
{
    if (!server_ || refuse == refusing_)
        return;
    refusing_ = refuse;
    if (refuse)
        server_->close();
    else
        listen(nullptr);
}

bool SimWorker::openPty(QString *error)
{
    if (!pty_) {
        pty_ = new PtyPort(this);
        connect(pty_, &PtyPort::received, this, [this](const QByteArray &bytes) {
            if (ptySession_)
                ptySession_->receive(bytes);
        });
    }
    if (!pty_->open(options_.ptyLink, error))
        return false;
    // Reopening after vanishSerial, or after a failed open, replaces any old session; the received
    // handler checks for null because vanishSerial leaves none.
    delete ptySession_;
    ptySession_ = new LineSession(protocol_, trace_, clock_, options_.pacedSerial, this);
    connect(ptySession_, &LineSession::send, pty_, &PtyPort::write);
    // Reports the link when one was asked for, so a restored device is found again under the same
    // path.
    ptyPath = options_.ptyLink.isEmpty() ? pty_->path() : options_.ptyLink;
    ptyPresent = true;
    return true;
}

void SimWorker::vanishSerial()
{
    if (!pty_)
        return;
    // The session is deleted before the pty closes; pty_ itself stays, for restoreSerial to
    // reopen.
    delete ptySession_;
    ptySession_ = nullptr;
    pty_->close();
    ptyPresent = false;
}

bool SimWorker::restoreSerial(QString *error)
{
    return openPty(error);
}

void SimWorker::stopAll()
{
    if (client_)
        client_->abort();
    if (server_)
        server_->close();
    vanishSerial();
}
