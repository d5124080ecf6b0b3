#pragma once

#include <QString>
#include <optional>

// The meter's network address as the connection dialog's host field takes it: a host name, an
// IPv4 address or an IPv6 address, optionally with a port ("host:port", "[IPv6 address]:port").
// Blanks around it are dropped.
struct HostEntry {
    QString host; // IPv6 without its brackets
    std::optional<int> port;
    QString error; // the text names no host: why, for the dialog
};
HostEntry readHostEntry(const QString &text);

// A host and a port as one text, an IPv6 address in brackets: "127.0.0.1:9221", "[::1]:9221".
QString hostPortText(const QString &host, int port);

// What the host field shows: the host, with the port when it is not the meter's usual one.
QString hostEntryText(const QString &host, int port);
