#pragma once

#include <QString>

namespace ProgramInfo {

// The project's version, set where the build names it.
inline const QString Version = QStringLiteral(K472_VERSION);
inline const QString Caption = QStringLiteral("K472-PC Link v") + Version;

// Default serial port: "COM1" names no device outside Windows.
#ifdef Q_OS_WIN
inline const QString DefaultComPort = QStringLiteral("COM1");
#else
inline const QString DefaultComPort = QStringLiteral("/dev/ttyUSB0");
#endif

// The meter's factory network address.
inline const QString DefaultTcpHost = QStringLiteral("192.168.1.72");
inline constexpr int DefaultTcpPort = 9221;
inline constexpr int DefaultLogInterval = 1000;

inline const QString SettingsFileName = QStringLiteral("K472_settings.xml");

} // namespace ProgramInfo
