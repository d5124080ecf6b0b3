#pragma once

#include "common/ConnectionTypes.h"
#include "acquisition/CycleAllowance.h"

#include <QByteArrayView>
#include <QMutex>
#include <QString>
#include <atomic>
#include <functional>

// What passes between the poll loop (link thread) and the display cycle (UI thread).
// The replies and their flags are read and written together under the mutex.
struct PollReplies {
    QString mainReply;
    QString secondReply;
    QString commandResult;
    bool mainReplyNew = false;
    bool secondReplyNew = false;
    bool commandResultNew = false;
    QString modeReply;
    QString previousModeReply;
    bool modeChanged = false;
    QString commandSlot;
    // When set, the reply to the command in the slot goes here as it arrives (the meter's log), and
    // commandResult only tells how many bytes it had.
    std::function<void(QByteArrayView)> commandReplySink;
    int loopTime = DefaultCycleMs;
    QString meterLogCountText;
    int meterLogCount = 0;
};

class HandOver {
public:
    QMutex mutex;
    PollReplies replies;

    // Flags the loop reads at every step.
    std::atomic<int> connectionState{Disconnected};
    std::atomic<bool> loggingRunning{false};
    std::atomic<bool> secondaryMode{false};
    std::atomic<bool> resyncNeeded{false};
};
