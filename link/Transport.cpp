/*
 * Giving up the link records the message and moves the context to Disconnecting; the helpers below
 * convert commands and replies between QString and the bytes on the wire.
 */
#include "link/Transport.h"

#include "common/ConnectionTypes.h"
#include "common/StatusText.h"
#include "link/LinkContext.h"

void Transport::requestDisconnect(const QString &message)
{
    disconnectRequest_ = message;
    context_.setConnectionState(Disconnecting);
}

QByteArray commandLine(const QString &command, QByteArrayView lineEnd)
{
    QByteArray bytes(command.size() + lineEnd.size(), Qt::Uninitialized);
    char *out = bytes.data();
    for (QChar c : command)
        *out++ = c.unicode() < 0x80 ? char(c.unicode()) : '?';
    std::copy(lineEnd.begin(), lineEnd.end(), out);
    return bytes;
}

QString replyText(QByteArrayView bytes)
{
    return trimControl(QString::fromLatin1(bytes));
}
