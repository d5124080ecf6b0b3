#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <functional>

// Takes the pieces of a long reply as they arrive, in the thread that reads them. Returns false when
// it wants no more of the reply: the read then ends there, and the rest of the reply is dropped.
using LineSink = std::function<bool(QByteArrayView)>;

// Where a long reply goes as it arrives (the meter's log), and how many of its records have come.
struct ReplySink {
    LineSink feed;                   // called in the link thread
    std::function<qint64()> records; // called in the window's thread while the reply comes
};
