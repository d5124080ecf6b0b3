#pragma once

#include <QList>
#include <QMap>
#include <QString>

// A serial port as the system reports it.
struct SerialPortRecord {
    QString portName;       // "ttyUSB0"
    QString systemLocation; // "/dev/ttyUSB0"
    QString description;
    QString manufacturer;
    QString serialNumber;
};

// One entry of the port list: the text it shows and the name it puts in the settings.
struct SerialPortChoice {
    QString text;
    QString port;
    bool operator==(const SerialPortChoice &) const = default;
};

// Where the system keeps names of USB serial adapters made from their maker, model and serial number:
// they stay the same across re-plugging and reboots, ttyUSB and ttyACM numbers do not.
inline const QString StablePortFolder = QStringLiteral("/dev/serial/by-id");

// The links of such a folder by the device each points to: device path -> link path. A missing folder
// (no adapter plugged in, or a system without one) gives none; of two links to one device the first by name.
QMap<QString, QString> stablePortLinks(const QString &folder);

// The port list: every port by its stable link where it has one, those first, each described by its
// device name (when the link hides it), description, maker and serial number where known.
QList<SerialPortChoice> serialPortChoices(const QList<SerialPortRecord> &ports, const QMap<QString, QString> &stableLinks);

// The serial ports present now.
QList<SerialPortRecord> detectedSerialPorts();
