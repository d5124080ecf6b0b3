/*
 * Builds the serial port list for the settings dialog. Detected ports are matched, by cleaned
 * device path, against the symbolic links in a stable-name folder, and each port becomes a choice
 * that shows its link when it has one.
 */
#include "settings/SerialPortChoices.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QStringList>

QMap<QString, QString> stablePortLinks(const QString &folder)
{
    QMap<QString, QString> links;
    // Sorting the entries by name is what makes the first link kept for each device the first one
    // by name.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (!entry.isSymLink())
            continue;
        const QString device = QDir::cleanPath(entry.symLinkTarget());
        if (!links.contains(device))
            links.insert(device, entry.absoluteFilePath());
    }
    return links;
}

QList<SerialPortChoice> serialPortChoices(const QList<SerialPortRecord> &ports, const QMap<QString, QString> &stableLinks)
{
    QList<SerialPortChoice> stable;
    QList<SerialPortChoice> plain;
    for (const SerialPortRecord &port : ports) {
        // Both sides of this lookup use cleaned paths, so "/dev//ttyUSB0" and "/dev/ttyUSB0" still
        // match.
        const QString link = stableLinks.value(QDir::cleanPath(port.systemLocation));
        QStringList details;
        if (!link.isEmpty())
            details << port.portName;
        details << port.description << port.manufacturer;
        if (!port.serialNumber.isEmpty())
            details << QStringLiteral("serial ") + port.serialNumber;
        details.removeAll(QString());

        SerialPortChoice choice{QString(), link.isEmpty() ? port.systemLocation : link};
        // For example, a port with no link, description, maker or serial number shows only its
        // device path, such as "/dev/ttyS0".
        choice.text = details.isEmpty() ? choice.port : choice.port + QStringLiteral("  (") + details.join(QStringLiteral(", ")) + u')';
        (link.isEmpty() ? plain : stable).append(choice);
    }
    // Linked ports come first, and within each group the detected order is kept.
    return stable + plain;
}

QList<SerialPortRecord> detectedSerialPorts()
{
    QList<SerialPortRecord> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports.append({info.portName(), info.systemLocation(), info.description(), info.manufacturer(), info.serialNumber()});
    return ports;
}
