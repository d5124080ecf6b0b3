#pragma once

#include "cli/LogOutput.h"
#include "cli/MetricsServer.h"
#include "cli/MetricsText.h"

#include <functional>

// The run on a Prometheus endpoint: from the program's start it listens and shows whether the
// link is up; from the run's start the latest readings, their count and their age.
class MetricsOutput : public LogOutput {
public:
    using Clock = std::function<qint64()>; // milliseconds since 1970 UTC

    explicit MetricsOutput(const ListenAddress &address, Clock clock = {});

    bool begin(const LogStore &store, const QString &identification) override;
    bool append(const LogStore &store, qint64 loggedAtMs) override;
    bool finish() override;
    QString error() const override { return server_.errorString(); }
    void linkChanged(bool up) override { snapshot_.linkUp = up; }

    quint16 port() const { return server_.port(); }

private:
    Clock clock_;
    MetricsSnapshot snapshot_;
    MetricsServer server_;
    bool listening_ = false;
};
