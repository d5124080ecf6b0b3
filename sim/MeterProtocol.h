#pragma once

#include "sim/Faults.h"
#include "sim/MeterLog.h"
#include "sim/MeterState.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

// What the meter sends back for one command line.
struct MeterReply {
    QByteArray bytes; // with its line end, unless a fault removed it; empty: nothing is sent
    int delayMs = 0;  // measurement latency plus any late-reply fault
    bool closeLink = false;
    bool endless = false; // the reply goes on: more bytes follow while the fault lasts
};

// A real K472 takes about 20 ms to measure a reading; 0 makes the fastest possible meter.
inline constexpr int DefaultLatencyMs = 20;

struct MeterSettings {
    QString idn = QStringLiteral("ORVELTRON, K472, 0, 1.01");
    qint64 logCount = 0;
    int latencyMs = DefaultLatencyMs; // per reading query
    MeterLogValues logValues = MeterLogValues::Repeating;
};

// The meter's command interpreter: one line in, one reply out, with the faults applied.
class MeterProtocol {
public:
    explicit MeterProtocol(FaultPlan &faults);

    MeterReply handleLine(const QByteArray &line, double seconds);

    // Settings and state may be changed from any thread.
    void setSettings(const MeterSettings &settings);
    MeterSettings settings() const;
    void setMainSource(const ReadingSource &source);
    void setSecondSource(const ReadingSource &source);
    MeterState state() const;
    // An endless reply is still streaming.
    bool endlessGoesOn() const { return faults_.endlessGoesOn(); }

private:
    QString answer(const QString &query, double seconds, bool &isReading);

    FaultPlan &faults_;
    mutable QMutex mutex_;
    MeterState state_;
    MeterSettings settings_;
    QByteArray heldBack_; // a shifted reply waiting to go out ahead of the next one
};
