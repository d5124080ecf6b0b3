#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

// Home Assistant's MQTT discovery for a logging run: one sensor for each display the run logs
// (the second only when it has units), each reading its value from the readings' JSON objects on
// topic, with its unit and device class, available while topic/status says "online", both
// belonging to the meter as one device. Pairs of config topic and retained payload.
std::vector<std::pair<QString, QByteArray>> homeAssistantDiscovery(const QString &topic, const QString &identification,
                                                                   const QString &mainUnits, const QString &secondUnits);
