#pragma once

#include "link/Commands.h"
#include "link/LineReader.h"
#include "link/Transport.h"

#include <QTcpSocket>
#include <memory>

// The meter's TCP link. Commands end in CR LF; a reply is one line up to CR LF, and a longer line
// than the limit breaks the link, which is then recovered. Lives in the link thread; every wait is
// sliced.
class NetworkLink : public Transport {
public:
    static constexpr int ConnectTimeoutMs = 4000;

    NetworkLink(const QString &host, int port, LinkContext &context);

    OpenResult open(QString *message) override;
    void close() override;
    const Texts &texts() const override { return texts_; }
    qsizetype replyLimit() const override;
    // How replies are framed: one line up to CR LF, no longer than the limit.
    static LineRules replyRules(qsizetype limit) { return {"\r\n", limit, false, false}; }
    // Stale input is read up to each line feed.
    static LineRules staleLineRules() { return {"\n", Commands::NetworkLineLimit, false, false}; }

    bool prepare() override;
    bool send(const QString &command) override;
    QString awaitReply(LineWait wait, qsizetype limit, const LineSink &sink) override;

private:
    // Opens the connection; the error text on failure ("A Host is required", "A Port is required", Qt's message).
    bool connectTo(QString *error);
    bool isConnected() const;
    LineRead readLine(const LineRules &rules, LineWait wait, const LineSink &sink = {});
    // Reads and reports stale lines until none comes within the wait, or a line "0".
    void drainInput(int waitMs, const QString &statusText);
    // A reply read broke: reconnect, or give the link up after three attempts.
    void recover();

    QString host_;
    int tcpPort_;
    Texts texts_;
    std::unique_ptr<QTcpSocket> socket_;
    LineReader reader_;
};
