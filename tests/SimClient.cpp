/*
 * A line client that runs over either a loopback TCP socket or a raw serial file descriptor, with
 * each method branching on which one the factory set. fill() is the only method that pulls bytes
 * into buffer_. readLine(), readFor() and waitClosed() build on it against a deadline. The serial
 * side records a hang-up in hungUp_, so waitClosed() can report it.
 */
#include "SimClient.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

std::unique_ptr<SimClient> SimClient::tcp(quint16 port)
{
    std::unique_ptr<SimClient> c(new SimClient);
    c->socket_ = std::make_unique<QTcpSocket>();
    c->socket_->connectToHost(QHostAddress::LocalHost, port);
    // A failed connection still yields a client; isOpen() tells the test.
    c->socket_->waitForConnected(2000);
    return c;
}

std::unique_ptr<SimClient> SimClient::serial(const QString &path)
{
    std::unique_ptr<SimClient> c(new SimClient);
    c->fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (c->fd_ >= 0) {
        termios t{};
        tcgetattr(c->fd_, &t);
        // Raw mode, so the line discipline neither echoes nor translates the bytes.
        cfmakeraw(&t);
        tcsetattr(c->fd_, TCSANOW, &t);
    }
    return c;
}

SimClient::~SimClient()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool SimClient::isOpen() const
{
    return socket_ ? socket_->state() == QAbstractSocket::ConnectedState : fd_ >= 0;
}

void SimClient::send(const QByteArray &command)
{
    if (socket_) {
        socket_->write(command + "\r\n");
        socket_->flush();
        return;
    }
    // Serial lines end in LF only, while TCP lines end in CR LF.
    const QByteArray bytes = command + "\n";
    qsizetype done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (errno != EAGAIN)
            break;
    }
}

bool SimClient::fill(QDeadlineTimer deadline)
{
    if (socket_) {
        if (socket_->bytesAvailable() == 0 && !socket_->waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 0))))
            return false;
        buffer_.append(socket_->readAll());
        return true;
    }
    pollfd p{fd_, POLLIN, 0};
    if (fd_ < 0 || ::poll(&p, 1, int(std::max<qint64>(deadline.remainingTime(), 0))) <= 0)
        return false;
    char chunk[65536];
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    // A zero or failed read after poll reported readiness counts as the device gone.
    if (n <= 0) {
        hungUp_ = true;
        return false;
    }
    buffer_.append(chunk, n);
    return true;
}

std::optional<QByteArray> SimClient::readLine(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const qsizetype lf = buffer_.indexOf('\n');
        if (lf >= 0) {
            // Keeps the LF in the line and leaves any later bytes buffered for the next call.
            const QByteArray line = buffer_.left(lf + 1);
            buffer_.remove(0, lf + 1);
            return line;
        }
        if (deadline.hasExpired() || !fill(deadline))
            return std::nullopt;
    }
}

std::optional<QByteArray> SimClient::query(const QByteArray &command, int timeoutMs)
{
    send(command);
    std::optional<QByteArray> line = readLine(timeoutMs);
    if (line)
        *line = line->trimmed();
    return line;
}

QByteArray SimClient::readFor(int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        fill(deadline);
    // Hands back everything buffered, including bytes left over from earlier reads, and empties
    // the buffer.
    return std::exchange(buffer_, {});
}

bool SimClient::waitClosed(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    if (socket_) {
        while (socket_->state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired())
            socket_->waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
        return socket_->state() == QAbstractSocket::UnconnectedState;
    }
    while (!hungUp_ && !deadline.hasExpired()) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, int(std::max<qint64>(deadline.remainingTime(), 0))) > 0) {
            if (p.revents & (POLLHUP | POLLERR))
                hungUp_ = true;
            else
                fill(deadline);
        }
    }
    return hungUp_;
}
