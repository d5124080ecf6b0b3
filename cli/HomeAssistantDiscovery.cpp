/*
 * Builds Home Assistant's MQTT discovery messages for a meter. The identification is split on
 * commas for manufacturer, model and firmware, and meterSerial's serial names the device node. One
 * device object is put into every sensor config, so the sensors show as one device. Then each
 * display that has units gets a sensor config from readingUnits, paired with its config topic.
 */
#include "cli/HomeAssistantDiscovery.h"

#include "cli/ReadingUnits.h"
#include "common/ProgramInfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

namespace {

// The discovery prefix that starts every config topic.
const QString Prefix = QStringLiteral("homeassistant");

// The field at index, trimmed, or otherwise when it is missing or blank; e.g. "ORVELTRON, K472, 0,
// 1.01" gives "1.01" at index 3 and otherwise at index 4.
QString field(const QStringList &fields, int index, const QString &otherwise)
{
    const QString text = fields.size() > index ? fields.at(index).trimmed() : QString();
    return text.isEmpty() ? otherwise : text;
}

} // namespace

std::vector<std::pair<QString, QByteArray>> homeAssistantDiscovery(const QString &topic, const QString &identification,
                                                                   const QString &mainUnits, const QString &secondUnits)
{
    const QStringList idn = identification.split(QLatin1Char(','));
    // e.g. a serial "AB 12.3" gives the node "k472_AB_12_3", used in the identifiers, the unique
    // ids and the config topics.
    const QString serial = meterSerial(identification);
    // Discovery topics and ids take letters, digits, "_" and "-" only.
    const QString node = QStringLiteral("k472_")
        + QString(serial).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    QJsonObject device{
        {QStringLiteral("identifiers"), QJsonArray{node}},
        {QStringLiteral("name"), QStringLiteral("K472 ") + serial},
        {QStringLiteral("manufacturer"), field(idn, 0, QStringLiteral("ORVELTRON"))},
        {QStringLiteral("model"), field(idn, 1, QStringLiteral("K472"))},
        {QStringLiteral("serial_number"), serial},
    };
    // The firmware is the fourth field; without it sw_version is left out rather than sent empty.
    if (const QString firmware = field(idn, 3, QString()); !firmware.isEmpty())
        device.insert(QStringLiteral("sw_version"), firmware);

    std::vector<std::pair<QString, QByteArray>> messages;
    // A display without units is skipped, so with empty secondUnits only the main sensor is
    // announced.
    for (const auto &[display, name, units] :
         {std::tuple{"main", "Main display", mainUnits}, std::tuple{"second", "Second display", secondUnits}}) {
        if (units.isEmpty())
            continue;
        const ReadingUnits reading = readingUnits(units);
        // value_template takes the display's key, main or second, from the JSON object on topic.
        QJsonObject config{
            {QStringLiteral("name"), QLatin1String(name)},
            {QStringLiteral("unique_id"), node + QLatin1Char('_') + QLatin1String(display)},
            {QStringLiteral("state_topic"), topic},
            {QStringLiteral("value_template"), QStringLiteral("{{ value_json.%1 }}").arg(QLatin1String(display))},
            {QStringLiteral("unit_of_measurement"), reading.unit},
            {QStringLiteral("state_class"), QStringLiteral("measurement")},
            {QStringLiteral("availability_topic"), topic + QStringLiteral("/status")},
            {QStringLiteral("device"), device},
            {QStringLiteral("origin"),
             QJsonObject{{QStringLiteral("name"), QStringLiteral("k472-log")}, {QStringLiteral("sw_version"), ProgramInfo::Version}}},
        };
        // device_class is added only when readingUnits finds one for these units.
        if (!reading.deviceClass.isEmpty())
            config.insert(QStringLiteral("device_class"), reading.deviceClass);
        // e.g. "homeassistant/sensor/k472_12345/main/config" with the config as compact JSON.
        messages.emplace_back(QStringLiteral("%1/sensor/%2/%3/config").arg(Prefix, node, QLatin1String(display)),
                              QJsonDocument(config).toJson(QJsonDocument::Compact));
    }
    return messages;
}
