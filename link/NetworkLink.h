#pragma once

#include <QByteArray>
#include <QString>
#include <QTcpSocket>
#include <memory>

class LinkContext;

// The meter's TCP link. Lives in the link thread; every wait is cut into slices of at most 20 ms.
class NetworkLink {
public:
    static constexpr int SliceMs = 20;
    static constexpr int ConnectTimeoutMs = 4000;

    explicit NetworkLink(LinkContext &context);

    // Opens the connection; the error text on failure ("A Host is required", "A Port is required", Qt's message).
    bool connectTo(const QString &host, int port, QString *error);
    bool isConnected() const;
    void disconnect();

    void discardInput();

    // Writes the command and CR LF in one write.
    struct WriteError {
        QString message;
        bool peerClosed = false; // the meter closed the connection
    };
    bool writeLine(const QString &command, WriteError *error);

    // One line up to the terminator (not included). Empty on timeout or stop; an error text when the
    // connection broke or the line grew beyond maxLength.
    struct ReadResult {
        QByteArray line;
        QString error;
    };
    ReadResult readLine(const QByteArray &terminator, int timeoutMs, qsizetype maxLength);

private:
    LinkContext &context_;
    std::unique_ptr<QTcpSocket> socket_;
    QByteArray buffer_;
};
