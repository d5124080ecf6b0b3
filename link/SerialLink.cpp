/*
 * Drives the meter's serial port: opening and configuring it, then running each exchange as a
 * check of the port's error state, a write of the command ending in a line feed, and a LineReader
 * read that drops NULs and cuts at the limit. The reader shares the port as its device, and close
 * detaches it before the port goes. A vanished device closes the port and sets the state to
 * Disconnected. A timeout pauses and purges, so a late reply is not taken for the next one.
 */
#include "link/SerialLink.h"

#include "common/ConnectionTypes.h"
#include "link/Commands.h"
#include "link/LinkContext.h"

SerialLink::SerialLink(const QString &portName, LinkContext &context)
    : Transport(context),
      name_(portName),
      texts_{portName, QStringLiteral("Checking connected hardware... "),
             QStringLiteral("Device didn't respond to request for ID - is it connected?"),
             QStringLiteral("Supported device not found or comms error: ")}
{}

SerialLink::~SerialLink()
{
    // Closing detaches the reader and releases the port before the members are destroyed.
    close();
}

qsizetype SerialLink::replyLimit() const
{
    return Commands::SerialReplyLimit;
}

// The message argument is not used: failures go to the status line and the connection state
// instead, with the result Failed rather than FailedDisconnect.
Transport::OpenResult SerialLink::open(QString *)
{
    QString reason;
    if (!openPort(&reason)) {
        context_.status(QStringLiteral("Connection failed: Couldn't find or configure ") + name_ + QStringLiteral(" - ") + reason);
        context_.setConnectionState(Disconnected);
        return OpenResult::Failed;
    }
    context_.status(QStringLiteral("Configuring port: ") + name_);
    int error = 0;
    if (!configure(&error)) {
        context_.status(QStringLiteral("Failed to configure port ") + name_ + QStringLiteral(" - Error ")
                        + QString::number(quint32(error)));
        close();
        context_.setConnectionState(Disconnected);
        return OpenResult::Failed;
    }
    context_.status(QStringLiteral("Testing connection on ") + name_);
    // Bytes that arrived before the first command are dropped.
    purge();
    return OpenResult::Open;
}

bool SerialLink::openPort(QString *error)
{
    // A new port object is made for each open, and the reader is attached only on success; on
    // failure port_ is reset, so check() later reports Gone.
    port_ = std::make_unique<QSerialPort>();
    port_->setPortName(name_);
    if (port_->open(QIODevice::ReadWrite)) {
        reader_.setDevice(port_.get());
        return true;
    }
    *error = port_->errorString();
    if (port_->error() == QSerialPort::PermissionError)
        *error += QStringLiteral(" (the user must be in the group that owns the device, such as dialout)");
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
    // Each setting is read back, and any mismatch fails the configuration with the port's current
    // error number.
    const bool ok = port_->baudRate() == QSerialPort::Baud9600 && port_->parity() == QSerialPort::NoParity
        && port_->dataBits() == QSerialPort::Data8 && port_->stopBits() == QSerialPort::OneStop
        && port_->flowControl() == QSerialPort::NoFlowControl;
    if (!ok)
        *errorNumber = int(port_->error());
    return ok;
}

void SerialLink::purge()
{
    reader_.discard();
    if (!port_)
        return;
    // clear empties the port's internal and driver buffers in both directions, and readAll takes
    // whatever is still left.
    port_->clear(QSerialPort::AllDirections);
    port_->readAll();
}

void SerialLink::close()
{
    // The reader is detached first, so it never reads from a closed or destroyed port.
    reader_.setDevice(nullptr);
    if (port_)
        port_->close();
    port_.reset();
}

SerialLink::Check SerialLink::check(int *errorNumber)
{
    // A port that was never opened, failed to open or was closed earlier is Gone.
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
    // Any other error is reported once and cleared, so it fails only this exchange.
    default:
        *errorNumber = int(port_->error());
        port_->clearError();
        return Check::StateError;
    }
}

bool SerialLink::deviceGone() const
{
    // This is the reader's broken hook: true once port_ is reset, or while the port holds a
    // resource or read error.
    return !port_ || port_->error() == QSerialPort::ResourceError || port_->error() == QSerialPort::ReadError;
}

void SerialLink::reportGone()
{
    context_.status(QStringLiteral("Connection failed: Couldn't find or configure ") + name_);
    context_.setConnectionState(Disconnected);
}

bool SerialLink::prepare()
{
    int error = 0;
    switch (check(&error)) {
    case Check::Gone:
        reportGone();
        return false;
    case Check::StateError:
        context_.status(QStringLiteral("COM State error on ") + name_ + QStringLiteral(" - Error ") + QString::number(quint32(error)));
        return false;
    case Check::Ok:
        break;
    }
    // The resync waits two seconds and purges, rather than reading stale lines as the network link
    // does.
    if (context_.takeResyncNeeded()) {
        context_.status(QStringLiteral("Resyncing..."));
        context_.pause(2000);
        purge();
        context_.status(QString());
    }
    return true;
}

bool SerialLink::send(const QString &command)
{
    // A failed write is only reported: the reply wait that follows times out.
    if (!write(commandLine(command, "\n")))
        context_.status(QStringLiteral("Failed to write to port"));
    return true;
}

bool SerialLink::write(const QByteArray &bytes)
{
    // A missing port or a short write fails at once.
    if (!port_ || port_->write(bytes) != bytes.size())
        return false;
    while (port_->bytesToWrite() > 0 && !context_.stopRequested()) {
        // A TimeoutError left by a slice is not a failure, and the wait goes on. After a stop
        // request, bytes still pending make the write fail.
        if (!port_->waitForBytesWritten(LineReader::SliceMs) && port_->error() != QSerialPort::NoError
            && port_->error() != QSerialPort::TimeoutError)
            return false;
    }
    return port_->bytesToWrite() == 0;
}

QString SerialLink::awaitReply(LineWait wait, qsizetype limit, const LineSink &sink)
{
    const LineHooks hooks{[this] { return context_.stopRequested(); }, [this] { return deviceGone(); }, {}};
    const LineRead read = reader_.read(replyRules(limit), wait, hooks, sink);
    // The flag is reset on every reply and is set only when a sink was given, so a cut reply read
    // without a sink reports false.
    replyCut_ = sink && read.status == LineRead::Cut;
    if (read.hasLine()) {
        // The rest of a long reply cut at its limit would otherwise arrive as the next replies.
        QString reply = replyText(read.line);
        if (replyCut_)
            dropRestOfReply(hooks);
        context_.rxLamp(false);
        return reply;
    }
    // With cutAtLimit set, a long line never comes back as TooLong. Timed-out and stopped reads
    // fall to the last branch, which acts only while connected and not stopped.
    if (read.status == LineRead::Refused) {
        dropRestOfReply(hooks);
    } else if (read.status == LineRead::Broken) {
        // The port is closed before the report, so the next prepare sees Gone.
        close();
        reportGone();
    } else if (context_.connectionState() == Connected && !context_.stopRequested()) {
        context_.status(QStringLiteral("Timed out waiting for response from hardware..."));
        context_.pause(1000);
        purge();
        context_.status(QString());
    }
    context_.rxLamp(false);
    return {};
}

void SerialLink::dropRestOfReply(const LineHooks &hooks)
{
    // Unlike the network link, a meter that keeps sending is only traced, and the input is purged
    // either way.
    if (!reader_.drain(Commands::DrainQuietMs, Commands::DrainLimitMs, hooks))
        context_.trace(QStringLiteral("The meter kept sending after its reply was given up"));
    purge();
}
