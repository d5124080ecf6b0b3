/*
 * Writes a MetricsSnapshot as Prometheus text by appending to one byte array, each family's HELP
 * and TYPE lines followed by its samples. Readings and their age appear only once a reading has
 * been logged; the count and the link state are always written.
 */
#include "cli/MetricsText.h"

#include "cli/ReadingUnits.h"
#include "common/NumberText.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

using Labels = std::initializer_list<std::pair<const char *, QString>>;

// Backslash, double quote and line feed are escaped in a label's value.
void appendLabels(QByteArray &out, const Labels &labels)
{
    bool first = true;
    for (const auto &[name, value] : labels) {
        // An empty value drops the whole label, so before the meter is identified
        // "k472_readings_total 0" is written with no braces at all.
        if (value.isEmpty())
            continue;
        out += first ? '{' : ',';
        first = false;
        out += name;
        out += "=\"";
        for (const char c : value.toUtf8()) {
            if (c == '\\' || c == '"')
                out += '\\';
            out += c == '\n' ? QByteArray("\\n") : QByteArray(1, c);
        }
        out += '"';
    }
    if (!first)
        out += '}';
}

void appendSample(QByteArray &out, const char *name, const Labels &labels, double value)
{
    out += name;
    appendLabels(out, labels);
    out += ' ';
    // NaN is spelled out here rather than left to generalNumberText.
    out += std::isnan(value) ? QByteArray("NaN") : generalNumberText(value).toLatin1();
    out += '\n';
}

void appendFamily(QByteArray &out, const char *name, const char *type, const char *help)
{
    out += QByteArray("# HELP ") + name + ' ' + help + '\n';
    out += QByteArray("# TYPE ") + name + ' ' + type + '\n';
}

} // namespace

QByteArray metricsText(const MetricsSnapshot &s, qint64 nowMs)
{
    QByteArray out;
    appendFamily(out, "k472_reading", "gauge", "The latest reading of a display of the meter, in its units; NaN when it was not a number.");
    // Without a logged reading there are no k472_reading samples, though the family's HELP and
    // TYPE lines are still written.
    if (s.latestMs)
        for (const auto &[name, display] : {std::pair{"main", &s.main}, std::pair{"second", &s.second}})
            if (!display->units.isEmpty())
                appendSample(out, "k472_reading",
                             {{"meter", s.meter},
                              {"display", QLatin1String(name)},
                              {"units", display->units},
                              {"function", readingUnits(display->units).function}},
                             display->value.value_or(std::nan("")));
    appendFamily(out, "k472_readings_total", "counter", "Readings logged by this run of k472-log.");
    appendSample(out, "k472_readings_total", {{"meter", s.meter}}, double(s.readings));
    appendFamily(out, "k472_link_up", "gauge", "Whether the link to the meter is up (1) or down (0).");
    appendSample(out, "k472_link_up", {{"meter", s.meter}}, s.linkUp ? 1 : 0);
    if (s.latestMs) {
        appendFamily(out, "k472_reading_age_seconds", "gauge", "Seconds since the latest reading was logged.");
        // The age is clamped at zero if the clock went back: latestMs 1000 and nowMs 3500 give
        // 2.5, while nowMs 900 gives 0.
        appendSample(out, "k472_reading_age_seconds", {{"meter", s.meter}}, double(std::max<qint64>(0, nowMs - *s.latestMs)) / 1000.0);
    }
    return out;
}
