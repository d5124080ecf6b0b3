#pragma once

#include "common/ConnectionTypes.h"
#include "link/Commands.h"
#include "link/LineReader.h"
#include "link/Transport.h"

#include <QString>
#include <memory>
#include <optional>

class LinkContext;

// One connection's transport and its exchanges with the meter, run in the link thread.
class LinkSession {
public:
    using OpenResult = Transport::OpenResult;

    // logSilenceMs: how long the meter's log may pause before its reply is given up.
    LinkSession(const ConnectionSettings &config, LinkContext &context, int logSilenceMs = Commands::LogSilenceMs);
    ~LinkSession();

    OpenResult open(QString *message);
    // Closes the transport and opens a new one to the same port or host, as open() does.
    OpenResult reopen(QString *message);

    // The identification exchange of the connection attempt.
    QString identify();
    // The status text of an attempt that identified the meter, and of one that did not.
    QString connectedText(const QString &idn) const;
    QString rejectedText(const QString &idn) const;

    // One exchange: the trimmed reply, or "" for none. The sink, when given, sees the reply's bytes
    // as they arrive.
    QString Query(const QString &command, const LineSink &sink = {});

    // Whether the last reply to a sink was cut at its limit (the rest of it has been dropped).
    bool lastReplyCut() const;

    // Set when an exchange gave up the link: the disconnection should run, then show this text.
    std::optional<QString> disconnectRequest() const;

    void close();

private:
    QString exchange(const QString &command, const LineSink &sink);

    const ConnectionSettings config_;
    LinkContext &context_;
    std::unique_ptr<Transport> transport_;
    int logSilenceMs_;
};
