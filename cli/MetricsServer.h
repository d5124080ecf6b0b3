#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <functional>
#include <optional>

// Where the endpoint listens: "9100" (127.0.0.1), "0.0.0.0:9100", "[::1]:9100".
struct ListenAddress {
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 0;
};
struct ListenAddressEntry {
    std::optional<ListenAddress> address;
    QString error;
};
ListenAddressEntry readListenAddress(const QString &text);

// A small HTTP endpoint that serves one thing: GET /metrics answers 200 with the text the body
// function gives; any other path is 404, any other method on it 405. Each connection gets one
// answer and is closed. A request is read only up to its header's end and at most
// MaxRequestBytes: a longer one is refused (431), one that does not come in time is dropped,
// and connections beyond MaxConnections are closed at once.
class MetricsServer : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype MaxRequestBytes = 8192;
    static constexpr int MaxConnections = 16;
    static constexpr int RequestTimeoutMs = 5000;

    explicit MetricsServer(std::function<QByteArray()> body, QObject *parent = nullptr);

    bool listen(const ListenAddress &address);
    // "Cannot listen on 127.0.0.1:9100: The bound address is already in use".
    QString errorString() const { return error_; }
    quint16 port() const { return server_.serverPort(); }
    void close() { server_.close(); }

private:
    void accept();
    void answer(QTcpSocket *socket, const QByteArray &response);

    std::function<QByteArray()> body_;
    QTcpServer server_;
    int open_ = 0;
    QString error_;
};

// The answer to one request's header: the whole HTTP response.
QByteArray metricsResponse(const QByteArray &requestHeader, const std::function<QByteArray()> &body);
