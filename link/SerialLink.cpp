#include "link/SerialLink.h"

#include "link/LinkContext.h"

#include <QElapsedTimer>

QByteArray asciiBytes(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text)
        bytes.append(c.unicode() < 0x80 ? char(c.unicode()) : '?');
    return bytes;
}

SerialLink::SerialLink(LinkContext &context) : context_(context) {}

SerialLink::~SerialLink()
{
    close();
}

bool SerialLink::open(const QString &name, QString *error)
{
    port_ = std::make_unique<QSerialPort>();
    port_->setPortName(name);
    if (port_->open(QIODevice::ReadWrite))
        return true;
    if (error) {
        *error = port_->errorString();
        if (port_->error() == QSerialPort::PermissionError)
            *error += QStringLiteral(" (the user must be in the group that owns the device, such as dialout)");
    }
    port_.reset();
    return false;
}

bool SerialLink::configure(int *errorNumber)
{
    port_->setBaudRate(QSerialPort::Baud9600);
    port_->setParity(QSerialPort::NoParity);
    port_->setDataBits(QSerialPort::Data8);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    const bool ok = port_->baudRate() == QSerialPort::Baud9600 && port_->parity() == QSerialPort::NoParity
        && port_->dataBits() == QSerialPort::Data8 && port_->stopBits() == QSerialPort::OneStop
        && port_->flowControl() == QSerialPort::NoFlowControl;
    if (!ok && errorNumber)
        *errorNumber = int(port_->error());
    return ok;
}

void SerialLink::purge()
{
    if (!port_)
        return;
    port_->clear(QSerialPort::AllDirections);
    port_->readAll();
}

void SerialLink::close()
{
    if (port_)
        port_->close();
    port_.reset();
}

SerialLink::Check SerialLink::check(int *errorNumber)
{
    if (!port_ || !port_->isOpen())
        return Check::Gone;
    switch (port_->error()) {
    case QSerialPort::NoError:
        return Check::Ok;
    case QSerialPort::TimeoutError: // left by a reply wait's slice
        port_->clearError();
        return Check::Ok;
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
        // The device has disappeared (a USB cable pulled): the port is no longer usable.
        close();
        return Check::Gone;
    default:
        if (errorNumber)
            *errorNumber = int(port_->error());
        port_->clearError();
        return Check::StateError;
    }
}

bool SerialLink::write(const QByteArray &bytes)
{
    if (!port_ || port_->write(bytes) != bytes.size())
        return false;
    while (port_->bytesToWrite() > 0 && !context_.stopRequested()) {
        if (!port_->waitForBytesWritten(SliceMs) && port_->error() != QSerialPort::NoError
            && port_->error() != QSerialPort::TimeoutError)
            return false;
    }
    return port_->bytesToWrite() == 0;
}

std::optional<QByteArray> SerialLink::readReply(int timeoutMs, qsizetype maxBytes)
{
    QByteArray reply;
    QElapsedTimer stopwatch;
    stopwatch.start();
    for (;;) {
        if (!port_ || context_.stopRequested())
            return std::nullopt;
        // Take what has arrived up to the line end; bytes after it stay for the next reply.
        const QByteArray available = port_->peek(port_->bytesAvailable());
        const qsizetype lf = available.indexOf('\n');
        const qsizetype room = maxBytes - reply.size();
        const qsizetype take = std::min(lf < 0 ? available.size() : lf, room);
        for (char c : available.left(take))
            if (c != '\0')
                reply.append(c);
        port_->skip(take);
        if (lf >= 0 && take == lf) {
            port_->skip(1);
            return reply;
        }
        if (reply.size() >= maxBytes)
            return reply; // cut here as if complete; the rest stays in the input
        if (stopwatch.elapsed() > timeoutMs)
            return std::nullopt;
        if (!port_->waitForReadyRead(SliceMs)
            && (port_->error() == QSerialPort::ResourceError || port_->error() == QSerialPort::ReadError)) {
            close(); // the device has gone
            return std::nullopt;
        }
    }
}
