#include "link/NetworkLink.h"

#include "link/LinkContext.h"
#include "link/SerialLink.h"

#include <QElapsedTimer>

NetworkLink::NetworkLink(LinkContext &context) : context_(context) {}

bool NetworkLink::connectTo(const QString &host, int port, QString *error)
{
    if (host.isEmpty()) {
        *error = QStringLiteral("A Host is required");
        return false;
    }
    if (port <= 0 || port > 65535) {
        *error = QStringLiteral("A Port is required");
        return false;
    }
    socket_ = std::make_unique<QTcpSocket>();
    buffer_.clear();
    socket_->connectToHost(host, quint16(port));
    QElapsedTimer elapsed;
    elapsed.start();
    while (socket_->state() != QAbstractSocket::ConnectedState) {
        if (socket_->state() == QAbstractSocket::UnconnectedState) {
            *error = socket_->errorString();
            return false;
        }
        if (elapsed.elapsed() >= ConnectTimeoutMs || context_.stopRequested()) {
            socket_->abort();
            *error = QStringLiteral("Connect timed out after %1 ms").arg(ConnectTimeoutMs);
            return false;
        }
        socket_->waitForConnected(SliceMs);
    }
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return true;
}

bool NetworkLink::isConnected() const
{
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void NetworkLink::disconnect()
{
    if (socket_)
        socket_->abort();
    buffer_.clear();
}

void NetworkLink::discardInput()
{
    buffer_.clear();
    if (socket_)
        socket_->readAll();
}

bool NetworkLink::writeLine(const QString &command, WriteError *error)
{
    if (!isConnected()) {
        error->peerClosed = socket_ && socket_->error() == QAbstractSocket::RemoteHostClosedError;
        error->message = socket_ ? socket_->errorString() : QStringLiteral("Not connected");
        return false;
    }
    const QByteArray bytes = asciiBytes(command) + "\r\n";
    if (socket_->write(bytes) != bytes.size()) {
        error->message = socket_->errorString();
        return false;
    }
    // Into the system's send buffer now; a connection the meter has closed shows on the reply read.
    socket_->flush();
    while (socket_->bytesToWrite() > 0 && !context_.stopRequested()) {
        if (!socket_->waitForBytesWritten(SliceMs) && socket_->state() != QAbstractSocket::ConnectedState) {
            error->peerClosed = socket_->error() == QAbstractSocket::RemoteHostClosedError;
            error->message = socket_->errorString();
            return false;
        }
    }
    return true;
}

NetworkLink::ReadResult NetworkLink::readLine(const QByteArray &terminator, int timeoutMs, qsizetype maxLength)
{
    QElapsedTimer elapsed;
    elapsed.start();
    qsizetype searched = 0;
    for (;;) {
        if (socket_)
            buffer_.append(socket_->readAll());
        const qsizetype end = buffer_.indexOf(terminator, std::max<qsizetype>(0, searched - terminator.size()));
        if (end >= 0) {
            if (end > maxLength)
                return {{}, QStringLiteral("Max line length exceeded")};
            const QByteArray line = buffer_.left(end);
            buffer_.remove(0, end + terminator.size());
            return {line, {}};
        }
        searched = buffer_.size();
        if (buffer_.size() > maxLength + terminator.size())
            return {{}, QStringLiteral("Max line length exceeded")};
        if (!isConnected())
            return {{}, socket_ ? socket_->errorString() : QStringLiteral("Not connected")};
        if (elapsed.elapsed() >= timeoutMs || context_.stopRequested())
            return {};
        socket_->waitForReadyRead(SliceMs);
    }
}
