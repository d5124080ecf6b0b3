/*
 * Opens a raw pseudo-terminal, optionally reached through a symbolic link, and moves bytes between
 * its master side and the session. Reads and writes do not block: readReady drains all available
 * bytes and emits them. write queues bytes in pending_ for flush to push out, with the write
 * notifier on only while bytes remain. close tears everything down, and open may follow again.
 */
#include "sim/PtyPort.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyPort::PtyPort(QObject *parent) : QObject(parent) {}

PtyPort::~PtyPort()
{
    close();
}

bool PtyPort::open(const QString &linkPath, QString *error)
{
    // Reopening first closes any earlier device and removes its link.
    close();
    char name[256] = {};
    termios raw{};
    // Raw mode passes bytes unchanged, with no line editing or CR/LF translation.
    cfmakeraw(&raw);
    cfsetispeed(&raw, B9600);
    cfsetospeed(&raw, B9600);
    if (openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
        if (error)
            *error = QStringLiteral("openpty: ") + QString::fromLocal8Bit(std::strerror(errno));
        master_ = slave_ = -1;
        return false;
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Programs started meanwhile (a program under test) must not hold the device open: its
    // vanishing would not reach the program that uses it.
    for (const int fd : {master_, slave_})
        ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    path_ = QString::fromLocal8Bit(name);
    linkPath_ = linkPath;
    if (!linkPath_.isEmpty()) {
        // Any old file at the link path is removed first, since creating the link fails on an
        // existing name.
        QFile::remove(linkPath_);
        if (!QFile::link(path_, linkPath_)) {
            if (error)
                *error = QStringLiteral("cannot create the link ") + linkPath_;
            close();
            return false;
        }
    }
    readNotifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    connect(readNotifier_.get(), &QSocketNotifier::activated, this, &PtyPort::readReady);
    writeNotifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Write);
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_.get(), &QSocketNotifier::activated, this, &PtyPort::flush);
    return true;
}

void PtyPort::close()
{
    // The notifiers go before the descriptors they watch are closed.
    readNotifier_.reset();
    writeNotifier_.reset();
    pending_.clear();
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
    master_ = slave_ = -1;
    if (!linkPath_.isEmpty())
        QFile::remove(linkPath_);
}

void PtyPort::write(const QByteArray &bytes)
{
    if (master_ < 0)
        return;
    pending_.append(bytes);
    flush();
}

void PtyPort::flush()
{
    while (!pending_.isEmpty()) {
        const ssize_t n = ::write(master_, pending_.constData(), size_t(pending_.size()));
        // A short or failed write, as when the non-blocking master is full, stops the loop; the
        // write notifier retries the rest.
        if (n <= 0)
            break;
        pending_.remove(0, n);
    }
    if (writeNotifier_)
        writeNotifier_->setEnabled(!pending_.isEmpty());
}

void PtyPort::readReady()
{
    char buffer[4096];
    QByteArray bytes;
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    if (!bytes.isEmpty())
        emit received(bytes);
}
