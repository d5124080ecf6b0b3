// Each transport's line reading: the line reader with the rules, waits and discards of a serial or
// network reading, over a sequential device whose bytes arrive in pieces on a clock of its own.
//
// Input: byte 0 picks the reading (readings[] below), byte 1 a small line limit (0: the reading's
// own); the rest is what the meter sends, in which \x01 and \x02 let 15 ms and 150 ms pass before
// the next bytes arrive, \x03 the reading's wait exactly and \x04 a little more than that; \x05
// asks the link thread to stop and \x06 breaks the device from that moment on. The log's silence
// limit is shortened as the tests shorten it, so a fuzz run spends its time on bytes, not on slices.
//
// Every read is checked against a plain statement of the framing: the bytes the reader has taken
// (NUL bytes dropped where the rules drop them) either decide the read (a line up to the first
// terminator within the limit; a longer line cut or too long) or leave it to a stop, a broken
// device or the wait. Lines never exceed the limit, hold no terminator and, where the rules drop
// them, no NUL; each read uses up the next bytes in order, so every byte is accounted for; the sink
// sees exactly the line; bytes already there are never waited for; waits are sliced, and a read ends
// within a slice of its wait, of a stop or of a break, and never before its wait is over.
#include "ArrivingDevice.h"
#include "FuzzCheck.h"

#include "link/Commands.h"
#include "link/LineReader.h"
#include "link/NetworkLink.h"
#include "link/SerialLink.h"

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

struct Reading {
    LineRules rules;
    LineWait wait;
    bool unbuffered;   // a socket: bytes are taken only after a wait says they are there
    bool discardFirst; // what is left of earlier replies is dropped before each command
};

constexpr int LogSilenceMs = 1000;

const Reading readings[] = {
    {SerialLink::replyRules(Commands::SerialReplyLimit), {Commands::ReplyTimeoutMs, LineWait::Total}, false, false},
    {SerialLink::replyRules(Commands::LogReplyLimit), {LogSilenceMs, LineWait::Silence}, false, false},
    {NetworkLink::replyRules(Commands::NetworkLineLimit), {Commands::ReplyTimeoutMs, LineWait::Total}, true, true},
    {NetworkLink::replyRules(Commands::LogReplyLimit), {LogSilenceMs, LineWait::Silence}, true, true},
    {NetworkLink::staleLineRules(), {200, LineWait::Total}, true, false},
};

constexpr qint64 Never = std::numeric_limits<qint64>::max();
// The pauses of \x01 .. \x04.
qint64 gapMs(int index, const LineWait &wait)
{
    const qint64 gaps[] = {15, 150, wait.ms, wait.ms + 100};
    return gaps[index];
}
constexpr char StopByte = '\x05';
constexpr char BreakByte = '\x06';

using Piece = ArrivingDevice::Piece;

// How a read must end on the bytes it holds; TimedOut stands for "not decided by the bytes".
struct Decision {
    LineRead::Status status;
    qsizetype length; // of the line
    qsizetype used;   // bytes used up
};

Decision decide(QByteArrayView held, const LineRules &rules)
{
    const qsizetype terminator = held.indexOf(rules.terminator);
    if (terminator >= 0 && terminator <= rules.limit)
        return {LineRead::Complete, terminator, terminator + rules.terminator.size()};
    if (held.size() >= rules.limit + rules.terminator.size())
        return rules.cutAtLimit ? Decision{LineRead::Cut, rules.limit, rules.limit} : Decision{LineRead::TooLong, 0, held.size()};
    return {LineRead::TimedOut, held.size(), held.size()};
}

struct Stream {
    QList<Piece> pieces;
    QByteArray sent; // every byte sent, in order
    qint64 stopAtMs = Never;
    qint64 brokenAtMs = Never;
};

Stream parseStream(QByteArrayView body, const LineWait &wait)
{
    Stream s;
    Piece piece{0, {}};
    for (char c : body) {
        if (c >= '\x01' && c <= '\x04') {
            if (!piece.bytes.isEmpty())
                s.pieces.append(piece);
            piece = {piece.atMs + gapMs(c - 1, wait), {}};
        } else if (c == StopByte) {
            s.stopAtMs = std::min(s.stopAtMs, piece.atMs);
        } else if (c == BreakByte) {
            s.brokenAtMs = std::min(s.brokenAtMs, piece.atMs);
        } else {
            piece.bytes += c;
            s.sent += c;
        }
    }
    if (!piece.bytes.isEmpty())
        s.pieces.append(piece);
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const Reading &reading = readings[data[0] % std::size(readings)];
    LineRules rules = reading.rules;
    if (data[1] != 0)
        rules.limit = data[1];
    const Stream stream = parseStream(QByteArrayView(reinterpret_cast<const char *>(data) + 2, qsizetype(size) - 2), reading.wait);

    // The bytes as the reader should see them, and how many of them the first n sent bytes make.
    QByteArray expected;
    QList<qsizetype> keptOf{0};
    for (char c : stream.sent) {
        if (c != '\0' || !rules.dropNul)
            expected += c;
        keptOf.append(expected.size());
    }

    ArrivingDevice device(stream.pieces, reading.unbuffered);
    // One reader for every input, as a link keeps one for its connection: its buffer is made once.
    static LineReader reader;
    reader.setDevice(&device);
    const LineHooks hooks{[&] { return device.nowMs >= stream.stopAtMs; }, [&] { return device.nowMs >= stream.brokenAtMs; },
                          [&] { return device.nowMs; }};
    qsizetype used = 0; // bytes of `expected` used up by the reads so far
    while (device.morePending() || used < keptOf[device.takenBytes()]) {
        if (reading.discardFirst) {
            reader.discard();
            used = keptOf[device.takenBytes()];
        }
        const qint64 startMs = device.nowMs;
        const bool decidedAtStart = decide(QByteArrayView(expected).sliced(used, keptOf[device.arrivedBytes()] - used), rules).status
            != LineRead::TimedOut;
        QByteArray sunk;
        const LineRead r = reader.read(rules, reading.wait, hooks, [&](QByteArrayView bytes) {
            sunk += bytes;
            return true;
        });
        const qint64 endMs = device.nowMs;

        const QByteArrayView held = QByteArrayView(expected).sliced(used, keptOf[device.takenBytes()] - used);
        Decision d = decide(held, rules);
        const bool stopped = endMs >= stream.stopAtMs, broken = endMs >= stream.brokenAtMs;
        if (d.status == LineRead::TimedOut) {
            if (broken)
                d.status = LineRead::Broken;
            else if (stopped)
                d.status = LineRead::Stopped;
            else if (rules.cutAtLimit && held.size() >= rules.limit)
                d = {LineRead::Cut, rules.limit, rules.limit};
        }
        FUZZ_CHECK(r.status == d.status);
        FUZZ_CHECK(r.line == held.first(d.length));
        if (r.hasLine()) {
            FUZZ_CHECK(r.line.size() <= rules.limit);
            FUZZ_CHECK(!r.line.contains(rules.terminator));
            FUZZ_CHECK(QByteArrayView(sunk) == r.line);
        } else {
            FUZZ_CHECK(held.startsWith(sunk));
        }
        FUZZ_CHECK(!rules.dropNul || !r.line.contains('\0'));

        FUZZ_CHECK(device.longestWaitMs <= LineReader::SliceMs);
        FUZZ_CHECK(!decidedAtStart || endMs == startMs);
        const qint64 waitFromMs = reading.wait.kind == LineWait::Silence ? std::max(startMs, device.lastTakenAtMs) : startMs;
        FUZZ_CHECK(endMs - waitFromMs <= reading.wait.ms + LineReader::SliceMs);
        if (r.status == LineRead::Broken)
            FUZZ_CHECK(endMs - std::max(startMs, stream.brokenAtMs) <= LineReader::SliceMs);
        if (r.status == LineRead::Stopped)
            FUZZ_CHECK(endMs - std::max(startMs, stream.stopAtMs) <= LineReader::SliceMs);
        if (r.status == LineRead::TimedOut || (r.status == LineRead::Cut && held.size() < rules.limit + rules.terminator.size()))
            FUZZ_CHECK(endMs - waitFromMs > reading.wait.ms);

        used += d.used;
        FUZZ_CHECK(d.used > 0 || endMs > startMs || r.status == LineRead::Stopped || r.status == LineRead::Broken);
        if (r.status == LineRead::Stopped || r.status == LineRead::Broken)
            break;
    }
    reader.setDevice(nullptr);
    return 0;
}
