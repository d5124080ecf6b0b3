#pragma once

#include "link/LineReader.h"

#include <QByteArray>
#include <QString>
#include <optional>

class LinkContext;

// One way of reaching the meter. Every exchange runs the same steps (see LinkSession::Query); each
// transport fills them in with its own checks, framing, timeouts and recovery, and reports its own
// failures.
class Transport {
public:
    enum class OpenResult {
        Open,
        Failed,          // reported, and the state set to disconnected, by the transport itself
        FailedDisconnect // the attempt ends through a disconnection, then the message
    };

    // The texts of a connection attempt that differ between the transports.
    struct Texts {
        QString where;         // the port, or host:port
        QString afterIdentify; // shown once the identification query has been answered, if any
        QString silentDevice;  // no answer to the identification query
        QString otherDevice;   // followed by the answer of a device that is not a K472
    };

    explicit Transport(LinkContext &context) : context_(context) {}
    virtual ~Transport() = default;

    virtual OpenResult open(QString *message) = 0;
    virtual void close() = 0;
    virtual const Texts &texts() const = 0;
    // The longest reply other than the meter's log.
    virtual qsizetype replyLimit() const = 0;

    // Before the command goes out: checks, resynchronisation, stale input. False ends the exchange.
    virtual bool prepare() = 0;
    // The command and the line end in one write. False ends the exchange.
    virtual bool send(const QString &command) = 0;
    // Once the receive lamp is lit: the reply, trimmed, or "" when there is none (reported here).
    // Puts the receive lamp out. A reply that goes to a sink and is cut at its limit, or that the
    // sink refuses, has the rest of it dropped before the next exchange.
    virtual QString awaitReply(LineWait wait, qsizetype limit, const LineSink &sink) = 0;
    // Whether the last reply to a sink was cut at its limit.
    bool replyCut() const { return replyCut_; }

    // Set when the transport gave up the link: the disconnection should run, then show this text.
    std::optional<QString> disconnectRequest() const { return disconnectRequest_; }

protected:
    void requestDisconnect(const QString &message);

    LinkContext &context_;
    bool replyCut_ = false;

private:
    std::optional<QString> disconnectRequest_;
};

// A command's bytes and the line end, ready for one write: characters outside ASCII become "?".
QByteArray commandLine(const QString &command, QByteArrayView lineEnd);

// A received reply as the program uses it: blanks and control characters trimmed from both ends.
QString replyText(QByteArrayView bytes);
