/*
 * Carries replies, one command slot and its result between the poll loop and the display cycle,
 * all under one mutex. The loop posts replies with new flags; the display takes the main reply
 * and, only together with it, any new second and mode replies. A command passes through the slot
 * with its id; postResult empties the slot and stores a result, which takeResult hands out once
 * and only to the same id.
 */
#include "acquisition/HandOver.h"

#include <utility>

void HandOver::startConnection()
{
    QMutexLocker lock(&mutex_);
    s_ = State{};
}

void HandOver::startPolling()
{
    QMutexLocker lock(&mutex_);
    s_.mainReplyNew = false;
    s_.secondReplyNew = false;
}

void HandOver::postMainReply(const QString &reply)
{
    QMutexLocker lock(&mutex_);
    s_.mainReply = reply;
    // An empty reply is stored but not marked new, so no tick takes it.
    s_.mainReplyNew = !reply.isEmpty();
}

void HandOver::postSecondReply(const QString &reply)
{
    QMutexLocker lock(&mutex_);
    s_.secondReply = reply;
    s_.secondReplyNew = !reply.isEmpty();
}

void HandOver::postModeReply(const QString &reply)
{
    QMutexLocker lock(&mutex_);
    s_.modeReply = reply;
    if (reply != s_.previousModeReply) {
        s_.modeChanged = true;
        s_.previousModeReply = reply;
    }
}

QString HandOver::secondReply() const
{
    QMutexLocker lock(&mutex_);
    return s_.secondReply;
}

std::optional<HandedCommand> HandOver::command() const
{
    QMutexLocker lock(&mutex_);
    return s_.slot;
}

void HandOver::postLogCount(int count)
{
    QMutexLocker lock(&mutex_);
    s_.meterLogCount = count;
}

void HandOver::postResult(quint64 id, const QString &result, bool cut)
{
    QMutexLocker lock(&mutex_);
    // A command's exchange makes the pending readings stale, so their flags clear even when the id
    // no longer matches.
    s_.mainReplyNew = false;
    s_.secondReplyNew = false;
    if (!s_.slot || s_.slot->id != id)
        return;
    s_.slot.reset();
    // An empty result stores nothing, and the display cycle then waits for its time limit.
    if (!result.isEmpty())
        s_.result = State::Result{id, {result, cut}};
}

void HandOver::setLoopTime(int ms)
{
    QMutexLocker lock(&mutex_);
    s_.loopTime = ms;
}

TakenReplies HandOver::takeReplies()
{
    QMutexLocker lock(&mutex_);
    TakenReplies taken;
    // Without a new main reply, any new second and mode replies stay flagged for a later tick.
    if (!s_.mainReplyNew)
        return taken;
    taken.main = s_.mainReply;
    s_.mainReplyNew = false;
    if (s_.secondReplyNew) {
        taken.second = s_.secondReply;
        s_.secondReplyNew = false;
    }
    if (s_.modeChanged) {
        taken.mode = s_.modeReply;
        s_.modeChanged = false;
    }
    return taken;
}

void HandOver::handCommand(quint64 id, const QString &text, const LineSink &replySink)
{
    QMutexLocker lock(&mutex_);
    s_.slot = HandedCommand{id, text, replySink};
    s_.result.reset();
}

std::optional<CommandReply> HandOver::takeResult(quint64 id)
{
    QMutexLocker lock(&mutex_);
    if (!s_.result || s_.result->id != id)
        return std::nullopt;
    return std::exchange(s_.result, std::nullopt)->reply;
}

int HandOver::loopTime() const
{
    QMutexLocker lock(&mutex_);
    return s_.loopTime;
}

int HandOver::meterLogCount() const
{
    QMutexLocker lock(&mutex_);
    return s_.meterLogCount;
}
