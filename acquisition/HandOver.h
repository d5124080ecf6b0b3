#pragma once

#include "common/ConnectionTypes.h"
#include "acquisition/CycleAllowance.h"

#include <QMutex>
#include <QString>
#include <atomic>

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
