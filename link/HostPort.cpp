/*
 * Splits typed text into a host and an optional port. A bracketed host may be followed by :port.
 * An unbracketed host takes a port only when the text has exactly one colon, so a bare IPv6
 * address keeps all its colons as the host.
 */
#include "link/HostPort.h"

#include <algorithm>

namespace {

std::optional<int> portFromText(QStringView text)
{
    // At most five ASCII digits are allowed, so toInt cannot overflow, and signs and spaces are
    // refused.
    if (text.isEmpty() || text.size() > 5
        || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
        return std::nullopt;
    const int port = text.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

} // namespace

std::optional<HostPort> hostPortFromText(const QString &text, int defaultPort)
{
    QStringView host(text);
    QStringView port;
    if (host.startsWith(QLatin1Char('['))) {
        const qsizetype close = host.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        const QStringView after = host.mid(close + 1);
        if (!after.isEmpty() && !after.startsWith(QLatin1Char(':')))
            return std::nullopt;
        // mid(1) of an empty remainder is empty, so "[::1]" gets the default port, while "[::1]:"
        // is refused just below.
        port = after.mid(1);
        if (after.startsWith(QLatin1Char(':')) && port.isEmpty())
            return std::nullopt;
        host = host.mid(1, close - 1);
    } else if (host.count(QLatin1Char(':')) == 1) {
        // This branch is reached only with exactly one colon: "host:8080" splits here, while "::1"
        // has two colons and stays whole as the host.
        const qsizetype colon = host.indexOf(QLatin1Char(':'));
        port = host.mid(colon + 1);
        if (port.isEmpty())
            return std::nullopt;
        host = host.left(colon);
    }
    if (host.isEmpty() || host.contains(QLatin1Char('[')) || host.contains(QLatin1Char(']')))
        return std::nullopt;
    if (port.isEmpty())
        return HostPort{host.toString(), defaultPort};
    const std::optional<int> number = portFromText(port);
    if (!number)
        return std::nullopt;
    return HostPort{host.toString(), *number};
}
