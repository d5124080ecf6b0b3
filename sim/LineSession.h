#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QQueue>
#include <QTimer>
#include <deque>

#include "sim/PreciseTimer.h"

class MeterProtocol;
class SimTrace;

// One conversation with the program: bytes in, command lines to the meter, replies out.
// On a paced link every byte takes its time on the wire in both directions (9600 baud, 8N1).
class LineSession : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 ByteNs = 1'000'000'000 / 960;
    static constexpr qsizetype MaxLine = 1 << 20;
    // An endless reply goes on in chunks of this many bytes, one per StreamPeriodMs (200 KB/s).
    static constexpr qsizetype StreamChunk = 2048;
    static constexpr int StreamPeriodMs = 10;

    LineSession(MeterProtocol &protocol, SimTrace &trace, const QElapsedTimer &clock, bool paced, QObject *parent);
    ~LineSession() override;

    void receive(const QByteArray &bytes);

signals:
    void send(const QByteArray &bytes);
    void closeRequested();

private:
    void pump();
    void takeBytes(const QByteArray &bytes);
    void processNext();
    void transmit(const QByteArray &bytes);
    void schedulePump();
    void streamChunk();

    MeterProtocol &protocol_;
    SimTrace &trace_;
    const QElapsedTimer &clock_;
    bool paced_;
    PreciseTimer *pumpTimer_ = nullptr; // paced links only

    QByteArray partial_;
    QQueue<QByteArray> lines_;
    bool busy_ = false;
    QTimer *streamTimer_ = nullptr; // while an endless reply goes on

    // Times are of the monotonic clock, in nanoseconds.
    std::deque<std::pair<qint64, char>> rxWire_; // bytes with the time they finish arriving
    qint64 rxWireFree_ = 0;
    QByteArray txWire_;
    qint64 txEpoch_ = 0; // when the first byte of txWire_ started
    qint64 txSent_ = 0;  // bytes of txWire_ already sent since txEpoch_
};
