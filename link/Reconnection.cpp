/*
 * Compares two identification strings after trimControl has been applied to both, and formats the
 * status texts shown while a lost link is being retried, once it has been regained, and when it is
 * given up.
 */
#include "link/Reconnection.h"

#include "common/StatusText.h"

namespace Reconnection {

bool sameMeter(const QString &first, const QString &answer)
{
    return trimControl(answer) == trimControl(first);
}

QString reconnectingText(qint64 seconds)
{
    return QStringLiteral(u"Link lost — reconnecting (%1 s)...").arg(seconds);
}

QString regainedText(qint64 seconds, const QString &connectedText)
{
    return QStringLiteral(u"Link regained after %1 s — ").arg(seconds) + connectedText;
}

QString notRegainedText(qint64 seconds)
{
    return QStringLiteral(u"Link lost — not regained within %1 s").arg(seconds);
}

QString otherDeviceText(const QString &idn)
{
    return QStringLiteral(u"Link lost — another device answered: ") + idn;
}

} // namespace Reconnection
