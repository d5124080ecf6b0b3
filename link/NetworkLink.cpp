/*
 * Keeps a TCP connection to the meter and runs its exchanges through a LineReader that is attached
 * to each new socket. Opening connects with a sliced wait, then drains and discards stale input.
 * Each exchange discards leftovers, writes the command ending in CR LF and reads one CR LF line. A
 * reply read that breaks or overruns the limit starts recover(), which closes the socket and tries
 * to reconnect up to three times before asking for disconnection. A reply the sink refused is
 * drained, and the link reconnects when the meter keeps sending.
 */
#include "link/NetworkLink.h"

#include "common/ConnectionTypes.h"
#include "link/Commands.h"
#include "link/LinkContext.h"

#include <QElapsedTimer>

NetworkLink::NetworkLink(const QString &host, int port, LinkContext &context)
    : Transport(context),
      host_(host),
      tcpPort_(port),
      texts_{host + QLatin1Char(':') + QString::number(port), QString(), QStringLiteral("The device didn't respond to a request for ID "),
             QStringLiteral("Supported device not found. ")}
{}

qsizetype NetworkLink::replyLimit() const
{
    return Commands::NetworkLineLimit;
}

Transport::OpenResult NetworkLink::open(QString *message)
{
    QString error;
    if (!connectTo(&error)) {
        *message = QStringLiteral("Connection failed: ") + error;
        return OpenResult::FailedDisconnect;
    }
    // Each stale line may take up to 200 ms to arrive; discard then drops any partial line the
    // drain left, so the first reply starts clean.
    drainInput(200, QStringLiteral("Syncing..."));
    reader_.discard();
    return OpenResult::Open;
}

bool NetworkLink::connectTo(QString *error)
{
    if (host_.isEmpty()) {
        *error = QStringLiteral("A Host is required");
        return false;
    }
    // Only ports 1 to 65535 are accepted, and this check runs before any socket is created.
    if (tcpPort_ <= 0 || tcpPort_ > 65535) {
        *error = QStringLiteral("A Port is required");
        return false;
    }
    // Each attempt gets a fresh socket, which replaces the old one, and the reader is pointed at
    // it before connecting.
    socket_ = std::make_unique<QTcpSocket>();
    reader_.setDevice(socket_.get());
    // Unbuffered: each command goes straight to the system in one write, and the line reader takes
    // the replies from the system without another copy.
    socket_->connectToHost(host_, quint16(tcpPort_), QIODevice::ReadWrite | QIODevice::Unbuffered);
    QElapsedTimer elapsed;
    elapsed.start();
    // The socket is polled in 20 ms slices: UnconnectedState means the attempt has already failed,
    // and errorString says why. A stop request also aborts the attempt and gives the timed-out
    // text.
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
        socket_->waitForConnected(LineReader::SliceMs);
    }
    // LowDelayOption turns off Nagle's algorithm, so short commands are not held back waiting to
    // be coalesced.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return true;
}

bool NetworkLink::isConnected() const
{
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void NetworkLink::close()
{
    // abort drops the connection but keeps the socket object, so isConnected is false from here
    // on.
    if (socket_)
        socket_->abort();
    reader_.discard();
}

bool NetworkLink::prepare()
{
    // Taking the flag clears it, so the resync runs once; each stale line may take up to 500 ms,
    // and the status is cleared afterwards.
    if (context_.takeResyncNeeded()) {
        drainInput(500, QStringLiteral("Resyncing..."));
        context_.status(QString());
    }
    // Anything received and not yet read as a line is dropped, so a late reply to an earlier
    // command cannot pass as this one's.
    reader_.discard();
    return true;
}

bool NetworkLink::send(const QString &command)
{
    // The meter closing the connection ends the link quietly; any other failure says why.
    auto fail = [this] {
        const bool peerClosed = socket_ && socket_->error() == QAbstractSocket::RemoteHostClosedError;
        const QString reason = socket_ ? socket_->errorString() : QStringLiteral("Not connected");
        // An empty text is passed when the meter closed the connection; any other failure passes
        // the prefixed reason.
        requestDisconnect(peerClosed ? QString() : QStringLiteral("Data write failure: ") + reason);
        return false;
    };
    if (!isConnected())
        return fail();
    const QByteArray bytes = commandLine(command, "\r\n");
    if (socket_->write(bytes) != bytes.size())
        return fail();
    // Normally all of it is with the system already; a connection the meter has closed shows on the reply read.
    while (socket_->bytesToWrite() > 0 && !context_.stopRequested()) {
        // A slice that ends without an error while still connected just waits again. A stop
        // request leaves the loop and still returns true.
        if (!socket_->waitForBytesWritten(LineReader::SliceMs) && !isConnected())
            return fail();
    }
    return true;
}

LineRead NetworkLink::readLine(const LineRules &rules, LineWait wait, const LineSink &sink)
{
    if (!socket_)
        return {LineRead::Broken, {}};
    // A disconnected socket counts as broken; the empty clock leaves the reader on the steady
    // clock.
    const LineHooks hooks{[this] { return context_.stopRequested(); }, [this] { return !isConnected(); }, {}};
    return reader_.read(rules, wait, hooks, sink);
}

QString NetworkLink::awaitReply(LineWait wait, qsizetype limit, const LineSink &sink)
{
    const LineRead read = readLine(replyRules(limit), wait, sink);
    // replyRules does not cut lines, so a reply longer than the limit comes back as TooLong and
    // gets the same recovery as a broken read.
    if (read.status == LineRead::Broken || read.status == LineRead::TooLong) {
        recover();
        return {};
    }
    if (read.status == LineRead::Refused) {
        // The rest of the reply is dropped as it comes; a meter that keeps sending gets a new connection.
        const LineHooks hooks{[this] { return context_.stopRequested(); }, [this] { return !isConnected(); }, {}};
        // drain also returns false on a stop request, so that case is excluded here; only endless
        // sending or a broken socket reconnects.
        if (!reader_.drain(Commands::DrainQuietMs, Commands::DrainLimitMs, hooks) && !context_.stopRequested())
            recover();
        context_.rxLamp(false);
        return {};
    }
    context_.rxLamp(false);
    const QString reply = read.hasLine() ? replyText(read.line) : QString();
    // Timed-out and stopped reads give "", and so does a complete line that replyText turns into
    // nothing; the status is left alone when a stop was requested.
    if (reply.isEmpty() && !context_.stopRequested())
        context_.status(QStringLiteral("Timed out waiting for response from hardware..."));
    return reply;
}

void NetworkLink::drainInput(int waitMs, const QString &statusText)
{
    for (;;) {
        const LineRead read = readLine(staleLineRules(), {waitMs, LineWait::Total});
        // Only complete lines count, read as Latin-1; a timeout or a partial line reads as empty
        // and ends the drain.
        const QString line = read.status == LineRead::Complete ? QString::fromLatin1(read.line) : QString();
        if (line.isEmpty() || context_.stopRequested())
            return;
        context_.status(statusText);
        context_.trace(QStringLiteral("Cleaning Buffer: Read '") + line + QLatin1Char('\''));
        context_.pause(500);
        // A line that is exactly "0" ends the drain after it has been reported and paused for.
        if (line == QLatin1String("0"))
            return;
    }
}

void NetworkLink::recover()
{
    close();
    // Each of up to three attempts runs a full connectTo with its 4000 ms limit. A success shows
    // "No response from interface..." for a second, and a stop request leaves without asking for
    // disconnection.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (context_.stopRequested())
            break;
        QString error;
        if (connectTo(&error)) {
            context_.status(QStringLiteral("No response from interface..."));
            context_.pause(1000);
            context_.status(QString());
            break;
        }
        if (attempt == 3) {
            requestDisconnect(QStringLiteral("Connection failed - couldn't reconnect: ") + error);
            break;
        }
        context_.status(QStringLiteral("Connection problem - attempting to reconnect..."));
        context_.pause(1000);
        // Between attempts, a state still Connected gets the no-response text back in place of the
        // reconnecting one.
        if (context_.connectionState() == Connected)
            context_.status(QStringLiteral("No response from interface..."));
    }
    // The receive lamp goes dark on every exit, since awaitReply returns straight after recovery.
    context_.rxLamp(false);
}
