#include "link/LineReader.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <algorithm>
#include <cstring>

namespace {

constexpr qsizetype ReadChunk = 64 * 1024;

// Where the first terminator whose line feed lies at or after `from` starts, or -1.
qsizetype findTerminator(QByteArrayView bytes, QByteArrayView terminator, qsizetype from)
{
    const char *data = bytes.data();
    const qsizetype last = terminator.size() - 1;
    for (qsizetype i = std::max(from, last); i < bytes.size();) {
        const void *lf = std::memchr(data + i, '\n', size_t(bytes.size() - i));
        if (!lf)
            return -1;
        const qsizetype at = static_cast<const char *>(lf) - data;
        if (at >= last && bytes.sliced(at - last, last + 1) == terminator)
            return at - last;
        i = at + 1;
    }
    return -1;
}

// How many bytes at the end may yet turn out to be the start of the terminator.
qsizetype heldBack(QByteArrayView bytes, QByteArrayView terminator)
{
    for (qsizetype k = std::min(terminator.size() - 1, bytes.size()); k > 0; --k)
        if (bytes.endsWith(terminator.first(k)))
            return k;
    return 0;
}

} // namespace

void LineReader::setDevice(QIODevice *device)
{
    device_ = device;
    discard();
}

void LineReader::discard()
{
    consumed_ = received_.size();
    dropConsumed();
}

void LineReader::dropConsumed()
{
    received_.remove(0, consumed_);
    consumed_ = 0;
    // Give back the room a long line took.
    if (received_.capacity() > 4 * ReadChunk && received_.size() < ReadChunk)
        received_.squeeze();
}

// Appends everything the device has ready; the number of bytes taken.
qsizetype LineReader::takeArrived()
{
    qsizetype taken = 0;
    for (;;) {
        const qsizetype start = received_.size();
        received_.resize(start + ReadChunk);
        const qint64 got = device_->read(received_.data() + start, ReadChunk);
        received_.resize(start + qsizetype(std::max<qint64>(got, 0)));
        if (got <= 0)
            return taken;
        taken += qsizetype(got);
        if (got < ReadChunk)
            return taken;
    }
}

LineRead LineReader::read(const LineRules &rules, LineWait wait, const LineHooks &hooks, const LineSink &sink)
{
    const QByteArrayView terminator = rules.terminator;
    Q_ASSERT(terminator.endsWith('\n'));
    dropConsumed();

    QElapsedTimer steady;
    steady.start();
    auto now = [&] { return hooks.clockMs ? hooks.clockMs() : steady.elapsed(); };
    qint64 since = now();

    qsizetype scanned = 0; // bytes already searched for the terminator (NULs already dropped)
    qsizetype handed = 0;  // bytes already given to the sink
    // False when the sink wants no more.
    auto handOver = [&](qsizetype upTo) {
        bool wanted = true;
        if (sink && upTo > handed)
            wanted = sink(QByteArrayView(received_).sliced(handed, upTo - handed));
        handed = std::max(handed, upTo);
        return wanted;
    };
    // Ends the read with the line's first `length` bytes, the first `used` of all received used up.
    auto end = [&](LineRead::Status status, qsizetype length, qsizetype used) {
        consumed_ = used;
        const LineRead result{status, QByteArrayView(received_).first(length)};
        if (result.hasLine())
            handOver(length);
        return result;
    };

    // A socket without a buffer of its own gets bytes only from the system, which its wait asks;
    // any other device may hold bytes already.
    const bool readAfterWait = device_->isSequential() && (device_->openMode() & QIODevice::Unbuffered);
    for (bool ready = !readAfterWait;;) {
        if (ready && takeArrived() > 0 && wait.kind == LineWait::Silence)
            since = now();
        if (rules.dropNul && scanned < received_.size())
            received_.resize(std::remove(received_.begin() + scanned, received_.end(), '\0') - received_.begin());

        const qsizetype found = findTerminator(received_, terminator, scanned);
        scanned = received_.size();
        if (found >= 0 && found <= rules.limit)
            return end(LineRead::Complete, found, found + terminator.size());
        // A line of exactly the limit is told from a longer one by what follows it.
        if (found > rules.limit || received_.size() >= rules.limit + terminator.size()) {
            if (rules.cutAtLimit)
                return end(LineRead::Cut, rules.limit, rules.limit);
            return end(LineRead::TooLong, 0, received_.size());
        }
        if (!handOver(received_.size() - heldBack(received_, terminator)))
            return end(LineRead::Refused, received_.size(), received_.size());

        // A read that ends without a line uses up the part it took, as a byte-by-byte reader would.
        if (hooks.broken && hooks.broken())
            return end(LineRead::Broken, received_.size(), received_.size());
        if (hooks.stopRequested && hooks.stopRequested())
            return end(LineRead::Stopped, received_.size(), received_.size());
        if (now() - since > wait.ms) {
            if (rules.cutAtLimit && received_.size() >= rules.limit)
                return end(LineRead::Cut, rules.limit, rules.limit);
            return end(LineRead::TimedOut, received_.size(), received_.size());
        }
        ready = device_->waitForReadyRead(SliceMs) || !readAfterWait;
    }
}

bool LineReader::drain(int quietMs, int limitMs, const LineHooks &hooks)
{
    discard();
    QElapsedTimer steady;
    steady.start();
    auto now = [&] { return hooks.clockMs ? hooks.clockMs() : steady.elapsed(); };
    const qint64 start = now();
    qint64 lastByte = start;
    const bool readAfterWait = device_->isSequential() && (device_->openMode() & QIODevice::Unbuffered);
    for (bool ready = !readAfterWait;;) {
        if (ready && takeArrived() > 0) {
            lastByte = now();
            discard();
        }
        if ((hooks.broken && hooks.broken()) || (hooks.stopRequested && hooks.stopRequested()))
            return false;
        if (now() - lastByte >= quietMs)
            return true;
        if (now() - start >= limitMs)
            return false;
        ready = device_->waitForReadyRead(SliceMs) || !readAfterWait;
    }
}
