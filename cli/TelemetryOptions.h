#pragma once

#include <QString>

class QCommandLineParser;
struct LogOptions;

// k472-log's options that take the readings into a lab's tools and set the meter up for a run:
// --mqtt, --mqtt-discovery, --prometheus, --function and --range.
void addTelemetryOptions(QCommandLineParser &parser);
// Reads them into the options; the reason when they cannot be used, else "".
QString readTelemetryOptions(const QCommandLineParser &parser, LogOptions &options);
// Whether any of them is given.
bool anyTelemetryOption(const QCommandLineParser &parser);
