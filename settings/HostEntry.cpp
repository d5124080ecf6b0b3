/*
 * Parses the host field's text into a host and an optional port, or into an error text for the
 * dialog, and also turns a host and a port back into that text. readHostEntry chooses the form
 * from the leading bracket and the number of colons. It then checks the host with the IPv4, IPv6
 * or host-name test and passes it to withPort, which checks the port and builds the result.
 * hostEntryText leaves out the port when it equals ProgramInfo::DefaultTcpPort, so a stored
 * default port reads back as a bare host.
 */
#include "settings/HostEntry.h"

#include "common/ProgramInfo.h"

#include <QHostAddress>
#include <QUrl>

namespace {

// One limit applies to the whole name after any trailing dot is dropped; the other applies to each
// label between dots.
constexpr int MaxNameLength = 253;
constexpr int MaxLabelLength = 63;

bool isIpv6(const QString &text)
{
    QHostAddress address;
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv6Protocol;
}

bool isIpv4(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        // The digit test on the first character rejects a sign such as "+1", which toInt would
        // accept. Leading zeros pass, so "010" reads as 10.
        if (part.isEmpty() || part.size() > 3 || !ok || value > 255 || !part.front().isDigit())
            return false;
    }
    return true;
}

bool isLabel(QStringView label)
{
    if (label.isEmpty() || label.size() > MaxLabelLength || label.front() == u'-' || label.back() == u'-')
        return false;
    for (const QChar c : label) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-' || u == u'_'))
            return false;
    }
    return true;
}

// A name the resolver can look up: labels of letters, digits and hyphens between dots (names in
// other scripts by their ASCII form), not all digits at the end, which would be a mistyped address.
bool isHostName(const QString &text)
{
    // toAce gives the ASCII form of a name written in another script, and an empty result when
    // there is none.
    QString ascii = QString::fromLatin1(QUrl::toAce(text));
    if (ascii.isEmpty())
        return false;
    // A trailing dot, as in a fully qualified name, is allowed and is dropped before the length
    // and label checks.
    if (ascii.endsWith(QLatin1Char('.')))
        ascii.chop(1);
    if (ascii.isEmpty() || ascii.size() > MaxNameLength)
        return false;
    const QStringList labels = ascii.split(QLatin1Char('.'));
    for (const QString &label : labels)
        if (!isLabel(label))
            return false;
    bool ok = false;
    labels.back().toLongLong(&ok);
    return !ok;
}

bool isHost(const QString &text)
{
    return isIpv4(text) || isHostName(text);
}

bool isDigits(const QString &text)
{
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return !text.isEmpty();
}

HostEntry notAHost(const QString &text)
{
    return {{}, std::nullopt, QStringLiteral("'%1' is not a host name or address: type host, host:port or [IPv6 address]:port.").arg(text)};
}

HostEntry notAPort(const QString &port)
{
    return {{}, std::nullopt, QStringLiteral("'%1' is not a port: a port is a number from 1 to 65535.").arg(port)};
}

// The entry's host and its port, if it has one, once the host has been checked.
HostEntry withPort(const QString &text, const QString &host, const std::optional<QString> &port, bool hostValid)
{
    // A port with anything but digits, including an empty one as in "host:", makes the whole entry
    // not a host, rather than a bad port.
    if (!hostValid || (port && !isDigits(*port)))
        return notAHost(text);
    if (!port)
        return {host, std::nullopt, {}};
    // More than five digits gives 0, so such a port goes to the port error. "host:70000" and
    // "host:0" also end there, through the range test.
    const int number = port->size() <= 5 ? port->toInt() : 0;
    if (number < 1 || number > 65535)
        return notAPort(*port);
    return {host, number, {}};
}

} // namespace

HostEntry readHostEntry(const QString &entry)
{
    const QString text = entry.trimmed();
    if (text.isEmpty())
        return {{}, std::nullopt, QStringLiteral("Type the meter's host name or address.")};
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0)
            return notAHost(text);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':')))
            return notAHost(text);
        const QString host = text.mid(1, close - 1);
        return withPort(text, host, rest.isEmpty() ? std::nullopt : std::optional(rest.mid(1)), isIpv6(host));
    }
    const qsizetype colons = text.count(QLatin1Char(':'));
    // Two or more colons without brackets can only be a bare IPv6 address, taken whole with no
    // port: "fe80::1:9221" is read as the address, not as a port 9221.
    if (colons > 1)
        return withPort(text, text, std::nullopt, isIpv6(text));
    if (colons == 1) {
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        const QString host = text.left(colon);
        return withPort(text, host, text.mid(colon + 1), isHost(host));
    }
    return withPort(text, text, std::nullopt, isHost(text));
}

QString hostPortText(const QString &host, int port)
{
    // Any host that holds a colon is put in brackets, which keeps an IPv6 address apart from its
    // port, so the text reads back through readHostEntry.
    const QString shown = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shown + QLatin1Char(':') + QString::number(port);
}

QString hostEntryText(const QString &host, int port)
{
    if (host.isEmpty() || port == ProgramInfo::DefaultTcpPort)
        return host;
    return hostPortText(host, port);
}
