#pragma once

#include <QString>
#include <optional>

// A network address as it is typed: "host", "host:port", "[IPv6]", "[IPv6]:port", or an IPv6
// address without brackets and without a port ("::1").
struct HostPort {
    QString host;
    int port = 0;
    bool operator==(const HostPort &) const = default;
};

// The host and port, the port defaultPort when none is given; nothing for an empty host, a port
// that is not a whole number from 1 to 65535, or unbalanced brackets.
std::optional<HostPort> hostPortFromText(const QString &text, int defaultPort);
