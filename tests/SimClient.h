#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QTcpSocket>
#include <memory>
#include <optional>

// A bare line client of the simulator for tests: loopback TCP or a pseudo-terminal it opens.
class SimClient {
public:
    static std::unique_ptr<SimClient> tcp(quint16 port);
    static std::unique_ptr<SimClient> serial(const QString &path);
    ~SimClient();

    bool isOpen() const;
    // Sends the command with the transport's line end.
    void send(const QByteArray &command);
    // Everything up to and including the next LF, or nothing by the deadline.
    std::optional<QByteArray> readLine(int timeoutMs = 2000);
    std::optional<QByteArray> query(const QByteArray &command, int timeoutMs = 2000);
    // Bytes that arrive within the time, without waiting for a line end.
    QByteArray readFor(int ms);
    // True once the peer has closed or the device has gone, within the time.
    bool waitClosed(int timeoutMs);

private:
    SimClient() = default;
    bool fill(QDeadlineTimer deadline);

    std::unique_ptr<QTcpSocket> socket_;
    int fd_ = -1;
    bool hungUp_ = false;
    QByteArray buffer_;
};
