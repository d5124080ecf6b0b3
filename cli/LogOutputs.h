#pragma once

#include "cli/LogCommandLine.h"
#include "cli/LogOutput.h"

#include <functional>
#include <memory>
#include <vector>

// The outputs of a run side by side: the log file or standard output, the MQTT broker, the
// Prometheus endpoint. Each step goes to every output in that order; the first that fails names
// the failure. An output that cannot be set up at all (an endpoint that cannot listen) says so
// through error() before the run starts.
class LogOutputs : public LogOutput {
public:
    void add(std::unique_ptr<LogOutput> output) { outputs_.push_back(std::move(output)); }

    bool begin(const LogStore &store, const QString &identification) override;
    bool append(const LogStore &store, qint64 loggedAtMs) override;
    bool finish() override;
    QString error() const override;
    void linkChanged(bool up) override;

private:
    std::vector<std::unique_ptr<LogOutput>> outputs_;
};

// The outputs the options ask for; what they have to tell (a broker gone, readings dropped) goes
// to notice. Nothing for a download.
std::unique_ptr<LogOutput> makeLogOutputs(const LogOptions &options, const std::function<void(const QString &)> &notice);
