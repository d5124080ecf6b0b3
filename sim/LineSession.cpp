/*
 * Turns the program's bytes into command lines for the meter and the meter's replies back into
 * bytes, at serial-line speed when paced. On a paced link incoming bytes wait in rxWire_ until
 * pump releases them. takeBytes cuts them into lines, and processNext hands each line to
 * MeterProtocol in turn. Replies leave through transmit, either at once or, when paced, as pump
 * finds each byte due.
 */
#include "sim/LineSession.h"

#include "sim/MeterProtocol.h"
#include "sim/SimTrace.h"

#include <limits>

LineSession::LineSession(MeterProtocol &protocol, SimTrace &trace, const QElapsedTimer &clock, bool paced, QObject *parent)
    : QObject(parent), protocol_(protocol), trace_(trace), clock_(clock), paced_(paced)
{
    // Only a paced link needs the nanosecond timer; unpaced sessions leave pumpTimer_ null and
    // never schedule a pump.
    if (paced_) {
        pumpTimer_ = new PreciseTimer(this);
        connect(pumpTimer_, &PreciseTimer::timeout, this, &LineSession::pump);
    }
}

LineSession::~LineSession() = default;

void LineSession::receive(const QByteArray &bytes)
{
    if (!paced_) {
        takeBytes(bytes);
        return;
    }
    const qint64 now = PreciseTimer::nowNs();
    for (char c : bytes) {
        // Bytes queue back to back: each finishes ByteNs after the later of now and the previous
        // byte's finish, so three bytes received together at time T finish at T+ByteNs, T+2·ByteNs
        // and T+3·ByteNs.
        rxWireFree_ = std::max(rxWireFree_, now) + ByteNs;
        rxWire_.emplace_back(rxWireFree_, c);
    }
    schedulePump();
}

void LineSession::takeBytes(const QByteArray &bytes)
{
    for (char c : bytes) {
        if (c == '\n') {
            // A line ends at LF, and one trailing CR is dropped; bytes past MaxLine in one line
            // are discarded, so an overlong line arrives truncated.
            QByteArray line = std::exchange(partial_, {});
            if (line.endsWith('\r'))
                line.chop(1);
            lines_.enqueue(line);
        } else if (partial_.size() < MaxLine) {
            partial_.append(c);
        }
    }
    processNext();
}

void LineSession::processNext()
{
    // The meter works through one line at a time; later lines wait for the reply. While an endless
    // reply goes on, it does not listen.
    while (!lines_.isEmpty()) {
        const bool streaming = streamTimer_ && streamTimer_->isActive();
        if (busy_ && !streaming)
            return;
        const QByteArray line = lines_.dequeue();
        trace_.add(clock_.elapsed(), QString::fromLatin1(line));
        if (streaming)
            continue;
        const MeterReply reply = protocol_.handleLine(line, clock_.elapsed() / 1000.0);
        auto finish = [this, reply] {
            if (!reply.bytes.isEmpty())
                transmit(reply.bytes);
            if (reply.closeLink)
                emit closeRequested();
            if (reply.endless) {
                if (!streamTimer_) {
                    streamTimer_ = new QTimer(this);
                    connect(streamTimer_, &QTimer::timeout, this, &LineSession::streamChunk);
                }
                streamTimer_->start(StreamPeriodMs);
            }
        };
        if (reply.delayMs <= 0) {
            finish();
            continue;
        }
        // busy_ makes later lines wait in lines_ until the delayed reply goes out, after which the
        // timer's callback resumes the queue.
        busy_ = true;
        QTimer::singleShot(reply.delayMs, Qt::PreciseTimer, this, [this, finish] {
            busy_ = false;
            finish();
            processNext();
        });
    }
}

void LineSession::streamChunk()
{
    if (!protocol_.endlessGoesOn()) {
        streamTimer_->stop();
        processNext();
        return;
    }
    // A paced link takes the next chunk once the last has nearly crossed the wire.
    if (txWire_.size() < StreamChunk)
        transmit(QByteArray(StreamChunk, '9'));
}

void LineSession::transmit(const QByteArray &bytes)
{
    if (!paced_) {
        emit send(bytes);
        return;
    }
    // A fresh epoch starts only when nothing is waiting, so bytes appended to an unfinished reply
    // keep the running timing instead of restarting it.
    if (txWire_.isEmpty()) {
        txEpoch_ = PreciseTimer::nowNs();
        txSent_ = 0;
    }
    txWire_.append(bytes);
    schedulePump();
}

void LineSession::schedulePump()
{
    // Wake when the next byte has crossed the wire, in either direction.
    qint64 next = std::numeric_limits<qint64>::max();
    if (!rxWire_.empty())
        next = rxWire_.front().first;
    if (!txWire_.isEmpty())
        next = std::min(next, txEpoch_ + (txSent_ + 1) * ByteNs);
    if (next != std::numeric_limits<qint64>::max())
        pumpTimer_->startAt(next);
}

void LineSession::pump()
{
    const qint64 now = PreciseTimer::nowNs();
    QByteArray arrived;
    while (!rxWire_.empty() && rxWire_.front().first <= now) {
        arrived.append(rxWire_.front().second);
        rxWire_.pop_front();
    }
    if (!txWire_.isEmpty()) {
        // Bytes due are those whose wire time has fully passed since txEpoch_, less those already
        // sent; a late wake sends several at once, but never more than are queued.
        const qint64 due = (now - txEpoch_) / ByteNs - txSent_;
        if (due > 0) {
            const qsizetype n = qsizetype(std::min<qint64>(due, txWire_.size()));
            emit send(txWire_.left(n));
            txWire_.remove(0, n);
            txSent_ += n;
        }
    }
    if (!arrived.isEmpty())
        takeBytes(arrived);
    schedulePump();
}
