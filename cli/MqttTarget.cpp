/*
 * Reads a broker address from text, labels it without its credentials, and blanks passwords in
 * argv. readMqttTarget checks each part in turn and returns the first problem found.
 * hideMqttPasswords rewrites the argument bytes in place.
 */
#include "cli/MqttTarget.h"

#include <QUrl>
#include <cstring>

QString MqttTarget::label() const
{
    QUrl url;
    url.setScheme(tls ? QStringLiteral("mqtts") : QStringLiteral("mqtt"));
    url.setHost(host);
    url.setPort(port);
    url.setPath(QLatin1Char('/') + topic);
    return url.toString();
}

MqttTargetEntry readMqttTarget(const QString &text)
{
    const auto bad = [](const QString &why) { return MqttTargetEntry{std::nullopt, why}; };
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return bad(QStringLiteral("not an address such as mqtt://broker.lab/bench/k472"));
    MqttTarget t;
    // The prefix is matched on the text as typed, so the scheme must be lowercase.
    if (!text.startsWith(QLatin1String("mqtt://")) && !text.startsWith(QLatin1String("mqtts://")))
        return bad(QStringLiteral("the address begins with mqtt:// or mqtts://"));
    t.tls = text.startsWith(QLatin1String("mqtts://"));
    t.host = url.host(QUrl::FullyDecoded);
    if (t.host.isEmpty())
        return bad(QStringLiteral("no broker named"));
    // An absent port takes the scheme's default; an explicit ":0" reaches the check below and is
    // refused.
    t.port = url.port(t.tls ? MqttTarget::DefaultTlsPort : MqttTarget::DefaultPort);
    if (t.port < 1)
        return bad(QStringLiteral("port 0 is no port"));
    t.user = url.userName(QUrl::FullyDecoded);
    t.password = url.password(QUrl::FullyDecoded);
    if (!t.password.isEmpty() && t.user.isEmpty())
        return bad(QStringLiteral("a password without a user name"));
    if (url.hasQuery() || url.hasFragment())
        return bad(QStringLiteral("the address ends with the topic; it takes no ? or #"));
    t.topic = url.path(QUrl::FullyDecoded).mid(1);
    if (t.topic.isEmpty())
        return bad(QStringLiteral("no topic: give it after the broker, mqtt://broker.lab/bench/k472"));
    if (t.topic.contains(QLatin1Char('+')) || t.topic.contains(QLatin1Char('#')))
        return bad(QStringLiteral("the topic holds + or #, which only subscriptions use"));
    // The limit is counted in UTF-8 bytes, not characters.
    if (t.topic.toUtf8().size() > 60000)
        return bad(QStringLiteral("the topic is too long"));
    return {t, {}};
}

int hideMqttPasswords(int argc, char **argv)
{
    int hidden = 0;
    for (int i = 1; i < argc; ++i) {
        char *argument = argv[i];
        char *scheme = std::strstr(argument, "mqtt://");
        if (!scheme)
            scheme = std::strstr(argument, "mqtts://");
        if (!scheme)
            continue;
        char *userInfo = std::strstr(scheme, "://") + 3;
        // The user information ends at the authority's last '@'; the authority at the first '/'.
        char *authorityEnd = userInfo + std::strcspn(userInfo, "/");
        char *at = nullptr;
        for (char *c = userInfo; c < authorityEnd; ++c)
            if (*c == '@')
                at = c;
        char *colon = at ? static_cast<char *>(std::memchr(userInfo, ':', std::size_t(at - userInfo))) : nullptr;
        // A user without a password, or with an empty one as in "user:@host", is left alone.
        if (!colon || colon + 1 == at)
            continue;
        // "user:secret@host/topic" becomes "user:*@host/topic", the freed bytes at the end zero.
        colon[1] = '*';
        // Traced on "u:abc@h/t": '*' replaces 'a', then "@h/t" and its terminator move to just
        // after it, and the two bytes left behind are zeroed.
        const std::size_t rest = std::strlen(at) + 1;
        std::memmove(colon + 2, at, rest);
        std::memset(colon + 2 + rest, 0, std::size_t(at - (colon + 2)));
        ++hidden;
    }
    return hidden;
}
