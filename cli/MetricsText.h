#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// What the Prometheus endpoint shows of a run.
struct MetricsSnapshot {
    struct Display {
        QString units;               // empty: the display is not logged
        std::optional<double> value; // nothing when the latest reading was not a valid number
    };
    QString meter; // the serial number; empty before the meter is identified
    Display main;
    Display second;
    qint64 readings = 0;
    bool linkUp = false;
    std::optional<qint64> latestMs; // clock time of the latest reading, ms since 1970 UTC
};

// The snapshot in Prometheus' text format (version 0.0.4): the latest reading of each display
// (k472_reading, labelled with display, units and function; NaN for one that was not a number),
// the readings logged (k472_readings_total), whether the link is up (k472_link_up) and the age of
// the latest reading (k472_reading_age_seconds, from nowMs).
QByteArray metricsText(const MetricsSnapshot &snapshot, qint64 nowMs);
