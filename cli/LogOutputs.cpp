/*
 * Sends each step of a run to several outputs, kept in the order they were added, and builds that
 * set from the options: standard output in the chosen format or a log file, then an MQTT broker,
 * then a Prometheus endpoint. begin and append stop at the first output that fails, finish reaches
 * every output, and error reports the first non-empty message in the same order.
 */
#include "cli/LogOutputs.h"

#include "cli/CsvFileOutput.h"
#include "cli/MetricsOutput.h"
#include "cli/MqttOutput.h"
#include "cli/StreamOutput.h"

#include <unistd.h>

bool LogOutputs::begin(const LogStore &store, const QString &identification)
{
    for (const auto &output : outputs_)
        if (!output->begin(store, identification))
            return false;
    return true;
}

bool LogOutputs::append(const LogStore &store, qint64 loggedAtMs)
{
    for (const auto &output : outputs_)
        if (!output->append(store, loggedAtMs))
            return false;
    return true;
}

// Every output is finished, the log file first, even when one of them fails.
bool LogOutputs::finish()
{
    bool finished = true;
    for (const auto &output : outputs_)
        finished = output->finish() && finished;
    return finished;
}

QString LogOutputs::error() const
{
    for (const auto &output : outputs_)
        if (const QString error = output->error(); !error.isEmpty())
            return error;
    return {};
}

void LogOutputs::linkChanged(bool up)
{
    for (const auto &output : outputs_)
        output->linkChanged(up);
}

std::unique_ptr<LogOutput> makeLogOutputs(const LogOptions &options, const std::function<void(const QString &)> &notice)
{
    // A download writes its own file, so there is no output; the session checks for this null
    // before it uses the output in a path a download can reach.
    if (!options.download.isEmpty())
        return nullptr;
    auto outputs = std::make_unique<LogOutputs>();
    if (options.output == QLatin1String("-")) {
        static constexpr StreamOutput::Format formats[] = {StreamOutput::Format::Csv, StreamOutput::Format::JsonLines,
                                                           StreamOutput::Format::Influx};
        // The table follows the order of LogOptions::Format, so JsonLines, its second value, picks
        // formats[1].
        outputs->add(std::make_unique<StreamOutput>(STDOUT_FILENO, formats[int(options.format)]));
    } else if (!options.output.isEmpty()) {
        outputs->add(std::make_unique<CsvFileOutput>(options.output));
    }
    if (options.mqtt)
        outputs->add(std::make_unique<MqttOutput>(*options.mqtt, options.mqttDiscovery, notice));
    if (options.prometheus)
        outputs->add(std::make_unique<MetricsOutput>(*options.prometheus));
    return outputs;
}
