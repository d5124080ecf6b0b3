/*
 * Builds a serial or network transport from the connection settings and runs each exchange with
 * the meter through it. An exchange prepares the transport, sends the command and, for a query
 * only, awaits one reply, with the transmit lamp lit around the send and the receive lamp lit
 * before the reply wait; the transport's awaitReply turns the receive lamp off on every path. The
 * status texts come from the transport's own Texts. reopen replaces the transport with a new one
 * built from the settings copied at construction.
 */
#include "link/LinkSession.h"

#include "common/StatusText.h"
#include "link/LinkContext.h"
#include "link/NetworkLink.h"
#include "link/SerialLink.h"

namespace {

// Any connection kind other than Serial gets the network link.
std::unique_ptr<Transport> makeTransport(const ConnectionSettings &config, LinkContext &context)
{
    if (config.ConnectionKind == Serial)
        return std::make_unique<SerialLink>(config.strCOMPort, context);
    return std::make_unique<NetworkLink>(config.strTCPHost, config.iTCPPort, context);
}

} // namespace

LinkSession::LinkSession(const ConnectionSettings &config, LinkContext &context, int logSilenceMs)
    : config_(config), context_(context), transport_(makeTransport(config, context)), logSilenceMs_(logSilenceMs)
{}

LinkSession::~LinkSession() = default;

LinkSession::OpenResult LinkSession::open(QString *message)
{
    return transport_->open(message);
}

LinkSession::OpenResult LinkSession::reopen(QString *message)
{
    // The old transport is closed and then destroyed with its reader, so nothing it had received
    // carries over to the new one.
    transport_->close();
    transport_ = makeTransport(config_, context_);
    return transport_->open(message);
}

QString LinkSession::identify()
{
    // This calls exchange directly rather than Query, so the identification runs even while the
    // connection state is Disconnected.
    const QString idn = exchange(Commands::Identify, {});
    // A device that went away during the exchange has said so; that message stays.
    if (const QString &text = transport_->texts().afterIdentify; !text.isEmpty() && context_.connectionState() != Disconnected)
        context_.status(text);
    return idn;
}

QString LinkSession::connectedText(const QString &idn) const
{
    return QStringLiteral("Connected to ") + idn + QStringLiteral(" on ") + transport_->texts().where;
}

QString LinkSession::rejectedText(const QString &idn) const
{
    const Transport::Texts &texts = transport_->texts();
    // An identification that trimControl leaves empty gives the silent-device text; any other
    // gives the other-device text with the identification appended.
    return trimControl(idn).isEmpty() ? texts.silentDevice : texts.otherDevice + idn;
}

QString LinkSession::Query(const QString &command, const LineSink &sink)
{
    if (context_.connectionState() == Disconnected)
        return {};
    return exchange(command, sink);
}

QString LinkSession::exchange(const QString &command, const LineSink &sink)
{
    context_.txLamp(true);
    // A failed prepare skips the send, and either failure leaves the lamp dark and gives an empty
    // reply.
    if (!transport_->prepare() || !transport_->send(command)) {
        context_.txLamp(false);
        return {};
    }
    context_.txLamp(false);
    // A command that is not a query sends only, so there is no reply to read and the result is "".
    if (!Commands::isQuery(command))
        return {};

    context_.rxLamp(true);
    // The meter's log comes as one long line that takes as long as it keeps arriving.
    if (command == Commands::Log)
        return transport_->awaitReply({logSilenceMs_, LineWait::Silence}, Commands::LogReplyLimit, sink);
    // Every other query waits ReplyTimeoutMs in all and uses the transport's own reply limit.
    return transport_->awaitReply({Commands::ReplyTimeoutMs, LineWait::Total}, transport_->replyLimit(), sink);
}

bool LinkSession::lastReplyCut() const
{
    return transport_->replyCut();
}

std::optional<QString> LinkSession::disconnectRequest() const
{
    return transport_->disconnectRequest();
}

void LinkSession::close()
{
    transport_->close();
}
