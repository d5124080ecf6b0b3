/*
 * Serves a single GET /metrics endpoint over raw TCP sockets and reads listen addresses for it.
 * accept() takes each new connection and caps how many are open. It also bounds the bytes and the
 * time a request may take, and gathers bytes until the header's blank line. metricsResponse()
 * turns that header into a whole HTTP response, calling the body function only for a 200. answer()
 * writes the response and closes the connection, so one connection carries one request.
 */
#include "cli/MetricsServer.h"

#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace {

QByteArray response(const QByteArray &status, const QByteArray &contentType, const QByteArray &body, const QByteArray &extra = {})
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n"
        + extra + "Connection: close\r\n\r\n" + body;
}

QByteArray plain(const QByteArray &status, const QByteArray &text, const QByteArray &extra = {})
{
    return response(status, "text/plain; charset=utf-8", text + '\n', extra);
}

} // namespace

ListenAddressEntry readListenAddress(const QString &text)
{
    const auto bad = [] {
        return ListenAddressEntry{std::nullopt, QStringLiteral("give PORT or ADDRESS:PORT, the address an IP address")};
    };
    ListenAddress listen;
    QString portText = text;
    // The last colon splits the port from the host, so "[::1]:9100" gives host "[::1]" and port
    // "9100", while "9100" alone keeps the default loopback address.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        QString host = text.left(colon);
        portText = text.mid(colon + 1);
        // An unbracketed "::1:9100" reaches the else branch and is refused, since its port could
        // not be told from the address.
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
        else if (host.contains(QLatin1Char(':')))
            return bad(); // an IPv6 address goes in brackets
        if (!listen.address.setAddress(host))
            return bad();
    }
    bool ok = false;
    const uint port = portText.toUInt(&ok);
    // toUInt accepts a leading plus, so "+80" is refused here by hand; "0" and "65536" fail the
    // range.
    if (!ok || port < 1 || port > 65535 || portText.startsWith(QLatin1Char('+')))
        return {std::nullopt, QStringLiteral("the port is a number from 1 to 65535")};
    listen.port = quint16(port);
    return {listen, {}};
}

QByteArray metricsResponse(const QByteArray &requestHeader, const std::function<QByteArray()> &body)
{
    // The header handed in ends with CRLF, so the first CRLF always ends the request line; a query
    // is then cut off, so "GET /metrics?x=1 HTTP/1.1" is served as /metrics.
    const QByteArray requestLine = requestHeader.left(requestHeader.indexOf("\r\n"));
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || !parts[2].startsWith("HTTP/1."))
        return plain("400 Bad Request", "Bad request");
    const QByteArray path = parts[1].split('?').constFirst();
    // The path is checked before the method, so "POST /other" is 404 and only "POST /metrics" is
    // 405.
    if (path != "/metrics")
        return plain("404 Not Found", "Not found: this endpoint serves /metrics");
    if (parts[0] != "GET")
        return plain("405 Method Not Allowed", "Method not allowed: /metrics answers GET", "Allow: GET\r\n");
    return response("200 OK", "text/plain; version=0.0.4; charset=utf-8", body());
}

MetricsServer::MetricsServer(std::function<QByteArray()> body, QObject *parent) : QObject(parent), body_(std::move(body))
{
    connect(&server_, &QTcpServer::newConnection, this, &MetricsServer::accept);
}

bool MetricsServer::listen(const ListenAddress &address)
{
    if (server_.listen(address.address, address.port))
        return true;
    const QString host = address.address.protocol() == QAbstractSocket::IPv6Protocol
        ? QLatin1Char('[') + address.address.toString() + QLatin1Char(']')
        : address.address.toString();
    error_ = QStringLiteral("Cannot listen on %1:%2: %3").arg(host).arg(address.port).arg(server_.errorString());
    return false;
}

void MetricsServer::accept()
{
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
        if (open_ >= MaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++open_;
        // The count drops when the socket object is destroyed, which follows its disconnection
        // through deleteLater, so open_ counts sockets still alive rather than requests.
        connect(socket, &QObject::destroyed, this, [this] { --open_; });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Qt reads no more from the system than this, so a client cannot fill the memory.
        socket->setReadBufferSize(MaxRequestBytes);
        // The timer is the socket's child, so it dies with the socket; after RequestTimeoutMs it
        // aborts a client that has not yet sent a whole header.
        auto *timeout = new QTimer(socket);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, socket, &QTcpSocket::abort);
        timeout->start(RequestTimeoutMs);
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
            request->append(socket->read(MaxRequestBytes - request->size()));
            if (const qsizetype end = request->indexOf("\r\n\r\n"); end >= 0)
                answer(socket, metricsResponse(request->left(end + 2), body_));
            else if (request->size() >= MaxRequestBytes)
                answer(socket, plain("431 Request Header Fields Too Large", "Request too large"));
        });
    }
}

void MetricsServer::answer(QTcpSocket *socket, const QByteArray &response)
{
    // Cutting readyRead first keeps later bytes from producing a second answer on the same socket.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    socket->write(response);
    socket->disconnectFromHost();
}
