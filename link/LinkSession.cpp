#include "link/LinkSession.h"

#include "common/ConnectionTypes.h"
#include "common/StatusText.h"
#include "link/Commands.h"
#include "link/LinkContext.h"

LinkSession::LinkSession(const ConnectionSettings &config, LinkContext &context)
    : config_(config), context_(context), serial_(context), network_(context)
{
}

LinkSession::OpenResult LinkSession::open(QString *message)
{
    if (config_.ConnectionKind == Serial) {
        const QString &port = config_.strCOMPort;
        QString reason;
        if (!serial_.open(port, &reason)) {
            context_.status(QStringLiteral("Connection failed: Couldn't find or configure ") + port + QStringLiteral(" - ") + reason);
            context_.setConnectionState(Disconnected);
            return OpenResult::Failed;
        }
        context_.status(QStringLiteral("Configuring port: ") + port);
        int error = 0;
        if (!serial_.configure(&error)) {
            context_.status(QStringLiteral("Failed to configure port ") + port + QStringLiteral(" - Error ") + QString::number(quint32(error)));
            serial_.close();
            context_.setConnectionState(Disconnected);
            return OpenResult::Failed;
        }
        context_.status(QStringLiteral("Testing connection on ") + port);
        serial_.purge();
        return OpenResult::Open;
    }

    QString error;
    if (!network_.connectTo(config_.strTCPHost, config_.iTCPPort, &error)) {
        *message = QStringLiteral("Connection failed: ") + error;
        return OpenResult::FailedDisconnect;
    }
    drainNetworkInput(200, QStringLiteral("Syncing..."));
    network_.discardInput();
    return OpenResult::Open;
}

QString LinkSession::identify()
{
    if (config_.ConnectionKind == Serial) {
        const QString idn = SerialQuery(Commands::Identify);
        context_.status(QStringLiteral("Checking connected hardware... "));
        return idn;
    }
    return NetworkQuery(Commands::Identify);
}

QString LinkSession::connectedText(const QString &idn) const
{
    const QString where = config_.ConnectionKind == Serial ? config_.strCOMPort
                                                 : config_.strTCPHost + QLatin1Char(':') + QString::number(config_.iTCPPort);
    return QStringLiteral("Connected to ") + idn + QStringLiteral(" on ") + where;
}

QString LinkSession::rejectedText(const QString &idn) const
{
    const bool silent = trimControl(idn).isEmpty();
    if (config_.ConnectionKind == Serial)
        return silent ? QStringLiteral("Device didn't respond to request for ID - is it connected?")
                      : QStringLiteral("Supported device not found or comms error: ") + idn;
    return silent ? QStringLiteral("The device didn't respond to a request for ID ")
                  : QStringLiteral("Supported device not found. ") + idn;
}

QString LinkSession::Query(const QString &command)
{
    if (context_.connectionState() == Disconnected)
        return {};
    if (config_.ConnectionKind == Network)
        return NetworkQuery(command);
    if (config_.ConnectionKind == Serial)
        return SerialQuery(command);
    return {};
}

QString LinkSession::SerialQuery(const QString &command)
{
    const QString &port = config_.strCOMPort;
    context_.txLamp(true);
    const bool query = Commands::isQuery(command);
    const QByteArray bytes = asciiBytes(command) + '\n';

    int error = 0;
    switch (serial_.check(&error)) {
    case SerialLink::Check::Gone:
        context_.status(QStringLiteral("Connection failed: Couldn't find or configure ") + port);
        context_.setConnectionState(Disconnected);
        context_.txLamp(false);
        return {};
    case SerialLink::Check::StateError:
        context_.status(QStringLiteral("COM State error on ") + port + QStringLiteral(" - Error ") + QString::number(quint32(error)));
        context_.txLamp(false);
        return {};
    case SerialLink::Check::Ok:
        break;
    }

    if (context_.takeResyncNeeded()) {
        context_.status(QStringLiteral("Resyncing..."));
        context_.pause(2000);
        serial_.purge();
        context_.status(QString());
    }

    if (!serial_.write(bytes))
        context_.status(QStringLiteral("Failed to write to port"));
    context_.txLamp(false);
    if (!query)
        return {};

    context_.rxLamp(true);
    const qsizetype limit = command == Commands::Log ? Commands::LogReplyLimit : Commands::SerialReplyLimit;
    const std::optional<QByteArray> reply = serial_.readReply(Commands::replyTimeoutMs(command), limit);
    if (reply) {
        context_.rxLamp(false);
        return trimControl(QString::fromLatin1(*reply));
    }
    if (!serial_.isOpen()) {
        // The device went away while the reply was awaited.
        context_.status(QStringLiteral("Connection failed: Couldn't find or configure ") + port);
        context_.setConnectionState(Disconnected);
        context_.rxLamp(false);
        return {};
    }
    if (context_.connectionState() == Connected && !context_.stopRequested()) {
        context_.status(QStringLiteral("Timed out waiting for response from hardware..."));
        context_.pause(1000);
        serial_.purge();
        context_.status(QString());
    }
    context_.rxLamp(false);
    return {};
}

QString LinkSession::NetworkQuery(const QString &command)
{
    context_.txLamp(true);
    const bool query = Commands::isQuery(command);
    if (context_.takeResyncNeeded()) {
        drainNetworkInput(500, QStringLiteral("Resyncing..."));
        context_.status(QString());
    }
    network_.discardInput();

    NetworkLink::WriteError writeError;
    if (!network_.writeLine(command, &writeError)) {
        requestDisconnect(writeError.peerClosed ? QString() : QStringLiteral("Data write failure: ") + writeError.message);
        context_.txLamp(false);
        return {};
    }
    context_.txLamp(false);
    if (!query)
        return {};

    context_.rxLamp(true);
    const qsizetype limit = command == Commands::Log ? Commands::LogReplyLimit : Commands::NetworkLineLimit;
    const NetworkLink::ReadResult read = network_.readLine("\r\n", Commands::replyTimeoutMs(command), limit);
    if (!read.error.isEmpty()) {
        recoverNetwork();
        return {};
    }
    context_.rxLamp(false);
    const QString reply = trimControl(QString::fromLatin1(read.line));
    if (reply.isEmpty() && !context_.stopRequested())
        context_.status(QStringLiteral("Timed out waiting for response from hardware..."));
    return reply;
}

void LinkSession::drainNetworkInput(int waitMs, const QString &statusText)
{
    for (;;) {
        const NetworkLink::ReadResult read = network_.readLine("\n", waitMs, Commands::NetworkLineLimit);
        const QString line = read.error.isEmpty() ? QString::fromLatin1(read.line) : QString();
        if (line.isEmpty() || context_.stopRequested())
            return;
        context_.status(statusText);
        context_.trace(QStringLiteral("Cleaning Buffer: Read '") + line + QLatin1Char('\''));
        context_.pause(500);
        if (line == QLatin1String("0"))
            return;
    }
}

void LinkSession::recoverNetwork()
{
    network_.disconnect();
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (context_.stopRequested())
            break;
        QString error;
        if (network_.connectTo(config_.strTCPHost, config_.iTCPPort, &error)) {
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
        if (context_.connectionState() == Connected)
            context_.status(QStringLiteral("No response from interface..."));
    }
    context_.rxLamp(false);
}

void LinkSession::requestDisconnect(const QString &message)
{
    disconnectRequest_ = message;
    context_.setConnectionState(Disconnecting);
}

void LinkSession::close()
{
    serial_.close();
    network_.disconnect();
}
