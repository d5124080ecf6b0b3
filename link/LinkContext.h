#pragma once

#include "common/ConnectionTypes.h"

#include <QString>

// What the exchange with the meter needs from the program around it: the status line, the debug
// trace, the lamps, the connection state and a way to pause that a stop request cuts short.
class LinkContext {
public:
    virtual ~LinkContext() = default;

    virtual void status(const QString &text) = 0;
    virtual void trace(const QString &text) = 0;
    virtual void txLamp(bool bright) = 0;
    virtual void rxLamp(bool bright) = 0;

    virtual TConnectionState connectionState() const = 0;
    // A change the link itself makes (the serial device has gone, the network link is given up).
    virtual void setConnectionState(TConnectionState state) = 0;

    virtual bool stopRequested() const = 0;
    // Waits the time, or less when a stop is requested.
    virtual void pause(int ms) = 0;

    // Set when a reading looked misaligned; the next exchange resynchronises first.
    virtual bool takeResyncNeeded() = 0;
};
