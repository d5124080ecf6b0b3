#pragma once

#include "common/ConnectionTypes.h"
#include "link/NetworkLink.h"
#include "link/SerialLink.h"

#include <QString>
#include <optional>

class LinkContext;

// One connection's transport and its exchanges with the meter, run in the link thread.
class LinkSession {
public:
    LinkSession(const ConnectionSettings &config, LinkContext &context);

    enum class OpenResult {
        Open,
        Failed,          // reported, and the state set to disconnected, by the transport itself
        FailedDisconnect // the attempt ends through a disconnection, then the message
    };
    OpenResult open(QString *message);

    // The identification exchange of the connection attempt.
    QString identify();
    // The status text of an attempt that identified the meter, and of one that did not.
    QString connectedText(const QString &idn) const;
    QString rejectedText(const QString &idn) const;

    // One exchange: the trimmed reply, or "" for none.
    QString Query(const QString &command);

    // Set when an exchange gave up the link: the disconnection should run, then show this text.
    std::optional<QString> disconnectRequest() const { return disconnectRequest_; }

    void close();

private:
    QString SerialQuery(const QString &command);
    QString NetworkQuery(const QString &command);
    void drainNetworkInput(int waitMs, const QString &statusText);
    void recoverNetwork();
    void requestDisconnect(const QString &message);

    ConnectionSettings config_;
    LinkContext &context_;
    SerialLink serial_;
    NetworkLink network_;
    std::optional<QString> disconnectRequest_;
};
