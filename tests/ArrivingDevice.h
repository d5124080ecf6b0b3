#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <algorithm>
#include <cstring>

// A serial port or socket for tests: its bytes arrive in pieces, each at its time on a clock of its
// own that only a wait moves on, so reads are instant and exact. Unbuffered, it is read as a socket
// is: only after a wait has said that bytes are there.
class ArrivingDevice : public QIODevice {
public:
    struct Piece {
        qint64 atMs;
        QByteArray bytes;
    };

    explicit ArrivingDevice(QList<Piece> pieces, bool unbuffered = false) : pieces_(std::move(pieces))
    {
        open(unbuffered ? ReadOnly | Unbuffered : ReadOnly);
        arriveUntil(0);
    }

    bool isSequential() const override { return true; }

    bool waitForReadyRead(int ms) override
    {
        longestWaitMs = std::max(longestWaitMs, ms);
        if (!arrived_.isEmpty())
            return true;
        if (!pieces_.isEmpty() && pieces_.front().atMs <= nowMs + ms) {
            nowMs = std::max(nowMs, pieces_.front().atMs);
            arriveUntil(nowMs);
            return true;
        }
        nowMs += ms;
        return false;
    }

    // Bytes that have arrived, and of those the ones a reader has taken.
    qsizetype arrivedBytes() const { return arrivedTotal_; }
    qsizetype takenBytes() const { return handed_ - qsizetype(QIODevice::bytesAvailable()); }
    bool morePending() const { return !pieces_.isEmpty() || takenBytes() < arrivedTotal_; }

    qint64 nowMs = 0;
    int longestWaitMs = 0;
    qint64 lastTakenAtMs = 0;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qsizetype n = std::min<qsizetype>(qsizetype(maxSize), arrived_.size());
        std::memcpy(data, arrived_.constData(), size_t(n));
        arrived_.remove(0, n);
        handed_ += n;
        if (n > 0)
            lastTakenAtMs = nowMs;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    void arriveUntil(qint64 ms)
    {
        while (!pieces_.isEmpty() && pieces_.front().atMs <= ms) {
            arrived_ += pieces_.front().bytes;
            arrivedTotal_ += pieces_.front().bytes.size();
            pieces_.removeFirst();
        }
    }

    QList<Piece> pieces_;
    QByteArray arrived_;
    qsizetype arrivedTotal_ = 0;
    qsizetype handed_ = 0;
};
