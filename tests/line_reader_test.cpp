/*
 * Checks how LineReader frames replies under the serial and network rules, feeding it timed pieces
 * from an ArrivingDevice. Reader pairs one device with one reader, so a second read sees whatever
 * the first left buffered. Its hooks report the stop flag, the broken flag and the device's nowMs.
 * The case table sets out, per transport, where a line ends, what it keeps, how the limit cuts a
 * line or fails it, what happens to NUL bytes and when waiting times out. The remaining tests
 * cover total against silence waits, the stop and broken hooks, and the sink that gets bytes as
 * they arrive.
 */
#include "ArrivingDevice.h"
#include "link/Commands.h"
#include "link/LineReader.h"
#include "link/NetworkLink.h"
#include "link/SerialLink.h"

#include <QList>
#include <gtest/gtest.h>
#include <ostream>

// Readable byte arrays in failure messages.
void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << '"' << bytes.toStdString() << '"';
}

namespace {

struct Reading {
    LineRead::Status status;
    QByteArray line;
    // The device time when the read returned, used to check how long the waits lasted.
    qint64 endedAtMs;
};

// Reads one line, then what follows it, as a transport would.
struct Reader {
    ArrivingDevice device;
    LineReader reader{&device};
    bool stop = false;
    bool broken = false;
    QByteArrayList sunk;

    explicit Reader(QList<ArrivingDevice::Piece> pieces) : device(std::move(pieces)) {}

    // By default a read waits up to two seconds in total.
    Reading read(const LineRules &rules, LineWait wait = {2000, LineWait::Total})
    {
        // The hooks are, in order, the stop check, the broken check and the clock.
        const LineHooks hooks{[this] { return stop; }, [this] { return broken; }, [this] { return device.nowMs; }};
        // The sink records every piece it is handed and returns true for each.
        const LineRead r = reader.read(rules, wait, hooks, [this](QByteArrayView bytes) {
            sunk << bytes.toByteArray();
            return true;
        });
        return {r.status, r.line.toByteArray(), device.nowMs};
    }
};

// Each transport's rules with a short limit.
const LineRules Serial5 = SerialLink::replyRules(5);
// A limit of five keeps the limit cases short: "abcde" fits exactly and "abcdef" overflows.
const LineRules Network5 = NetworkLink::replyRules(5);

struct ReadCase {
    const char *name;
    LineRules rules;
    QList<ArrivingDevice::Piece> pieces;
    LineRead::Status status;
    QByteArray line;
    QByteArray next; // the line read after it; null: nothing more arrives
};

QByteArray nuls(int n)
{
    return QByteArray(n, '\0');
}

// Serial ends a line at LF, keeping the CR, drops NULs and cuts an overlong line, leaving the rest
// for the next read. Network ends a line only at CRLF, keeps NULs and reports TooLong with an
// empty line. For example, "abcdefg\n" under Serial5 gives Cut "abcde", then "fg".
const QList<ReadCase> Cases = {
    {"serial line keeps its CR", Serial5, {{0, "1.5\r\n"}}, LineRead::Complete, "1.5\r", {}},
    {"network line", Network5, {{0, "1.5\r\n"}}, LineRead::Complete, "1.5", {}},
    {"serial empty line", Serial5, {{0, "\n"}}, LineRead::Complete, "", {}},
    {"network empty line", Network5, {{0, "\r\n"}}, LineRead::Complete, "", {}},
    {"network terminator split across pieces", Network5, {{0, "ab\r"}, {30, "\ncd\r\n"}}, LineRead::Complete, "ab", "cd"},
    {"network CR or LF alone is part of the line", Network5, {{0, "a\rb\nc\r\n"}}, LineRead::Complete, "a\rb\nc", {}},
    {"serial lines after the first stay for the next read", Serial5, {{0, "one\ntwo\n"}}, LineRead::Complete, "one", "two"},
    {"serial line arriving byte by byte", Serial5, {{0, "a"}, {1, "b"}, {2, "c"}, {40, "\n"}}, LineRead::Complete, "abc", {}},
    {"serial line of exactly the limit", Serial5, {{0, "abcde\n"}}, LineRead::Complete, "abcde", {}},
    {"serial limit reached, its line end later", Serial5, {{0, "abcde"}, {50, "\nxy\n"}}, LineRead::Complete, "abcde", "xy"},
    {"serial longer line is cut, the rest stays", Serial5, {{0, "abcdefg\n"}}, LineRead::Cut, "abcde", "fg"},
    {"serial limit reached and nothing more", Serial5, {{0, "abcde"}}, LineRead::Cut, "abcde", {}},
    {"network line of exactly the limit", Network5, {{0, "abcde\r"}, {10, "\n"}}, LineRead::Complete, "abcde", {}},
    {"network longer line is an error", Network5, {{0, "abcdef\r\n"}}, LineRead::TooLong, "", {}},
    {"network longer line fails before its end", Network5, {{0, "abcdefg"}}, LineRead::TooLong, "", {}},
    {"serial drops NUL bytes", Serial5, {{0, QByteArray("a\0b\0c\n", 6)}}, LineRead::Complete, "abc", {}},
    {"network keeps NUL bytes", Network5, {{0, QByteArray("a\0b\r\n", 5)}}, LineRead::Complete, QByteArray("a\0b", 3), {}},
    {"serial NULs count toward no limit", Serial5, {{0, "abc\r" + nuls(300) + "\n1\n"}}, LineRead::Complete, "abc\r", "1"},
    {"serial NULs after the limit before the line end", Serial5, {{0, "abcd\r" + nuls(300) + "\n1\n"}}, LineRead::Complete, "abcd\r", "1"},
    {"nothing arrives", Network5, {}, LineRead::TimedOut, "", {}},
    {"part of a line, then nothing", Serial5, {{0, "ab"}}, LineRead::TimedOut, "ab", {}},
    {"a line after a part that timed out", Serial5, {{0, "ab"}, {2100, "cd\n"}}, LineRead::TimedOut, "ab", "cd"},
};

} // namespace

TEST(LineReaderTest, FramesLinesByEachTransportsRules)
{
    for (const ReadCase &c : Cases) {
        SCOPED_TRACE(c.name);
        Reader r(c.pieces);
        const Reading first = r.read(c.rules);
        EXPECT_EQ(first.status, c.status);
        EXPECT_EQ(first.line, c.line);
        // The follow-up read waits only 100 ms. A null next means it must time out; otherwise it
        // must complete with next. In the last case, the timed-out "ab" is not carried into "cd".
        const Reading next = r.read(c.rules, {100, LineWait::Total});
        EXPECT_EQ(next.status, c.next.isNull() ? LineRead::TimedOut : LineRead::Complete);
        if (!c.next.isNull()) {
            EXPECT_EQ(next.line, c.next);
        }
        // The reader never waits on the device longer than one slice at a time.
        EXPECT_LE(r.device.longestWaitMs, LineReader::SliceMs);
    }
}

// A serial reply reaching the limit with NUL bytes in it is whole at once, and the next reply
// is untouched: bytes already received are never waited for.
TEST(LineReaderTest, NulBytesAtTheSerialLimitCostNoWaiting)
{
    const LineRules serial = SerialLink::replyRules(Commands::SerialReplyLimit);
    // Limit minus one nines plus the CR fill the serial limit exactly. With the 200 NULs dropped,
    // the LF follows and the line completes at time 0.
    const QByteArray reply = QByteArray(Commands::SerialReplyLimit - 1, '9') + '\r';
    Reader r({{0, reply + nuls(200) + "\n1.5 VDC\r\n"}});
    const Reading first = r.read(serial);
    EXPECT_EQ(first.status, LineRead::Complete);
    EXPECT_EQ(first.line, reply);
    EXPECT_EQ(first.endedAtMs, 0);
    EXPECT_EQ(r.read(serial).line, "1.5 VDC\r");
}

TEST(LineReaderTest, TotalLimitEndsATrickleSilenceLimitOnlyAPause)
{
    QList<ArrivingDevice::Piece> trickle;
    // Ten x's, one every 40 ms from 0 to 360, then CRLF at 400.
    for (int ms = 0; ms < 400; ms += 40)
        trickle.append({ms, "x"});
    trickle.append({400, "\r\n"});

    Reader total(trickle);
    // A total wait of 100 ms ends in the middle of the trickle, within one slice of the limit.
    const Reading cut = total.read(Network5, {100, LineWait::Total});
    EXPECT_EQ(cut.status, LineRead::TimedOut);
    EXPECT_LE(cut.endedAtMs, 100 + LineReader::SliceMs);

    Reader silence(trickle);
    // A silence wait restarts with each byte. The 40 ms gaps never reach 100, so all ten x's
    // arrive.
    const Reading whole = silence.read({"\r\n", 100, false, false}, {100, LineWait::Silence});
    EXPECT_EQ(whole.status, LineRead::Complete);
    EXPECT_EQ(whole.line, QByteArray(10, 'x'));

    // The gap from 50 to 200 ms exceeds the 100 ms silence limit, so the wait ends between 150 ms
    // and 150 ms plus one slice.
    Reader paused({{0, "x"}, {50, "x"}, {200, "x\r\n"}});
    const Reading gap = paused.read(Network5, {100, LineWait::Silence});
    EXPECT_EQ(gap.status, LineRead::TimedOut);
    EXPECT_GT(gap.endedAtMs, 150);
    EXPECT_LE(gap.endedAtMs, 150 + LineReader::SliceMs);
}

TEST(LineReaderTest, StopAndBrokenDeviceEndTheWait)
{
    Reader stopped({{0, "ab"}});
    stopped.stop = true;
    // With stop set beforehand, the read returns Stopped without advancing time, even though "ab"
    // has arrived.
    EXPECT_EQ(stopped.read(Serial5).status, LineRead::Stopped);
    EXPECT_EQ(stopped.device.nowMs, 0);

    Reader broken({{0, "ab"}, {100, "\n"}});
    broken.broken = true;
    // A broken device ends the wait at once, and the partial "ab" is still returned.
    const Reading gone = broken.read(Serial5);
    EXPECT_EQ(gone.status, LineRead::Broken);
    EXPECT_EQ(gone.line, "ab");
    EXPECT_EQ(gone.endedAtMs, 0);

    Reader complete({{0, "ab\n"}});
    complete.stop = true;
    EXPECT_EQ(complete.read(Serial5).status, LineRead::Complete) << "a line already there is still taken";
}

TEST(LineReaderTest, SinkSeesTheLineAsItArrives)
{
    Reader r({{0, "12,"}, {30, "34,\r"}, {60, "\n5"}});
    // The line ends at CRLF, so the sink gets "12," and "34,", and the "5" after the LF is left
    // for the next read.
    const Reading read = r.read({"\r\n", 100, false, false});
    EXPECT_EQ(read.line, "12,34,");
    EXPECT_EQ(r.sunk, (QByteArrayList{"12,", "34,"})) << "the CR waits until it is known not to end the line";
    EXPECT_EQ(r.read({"\r\n", 100, false, false}, {100, LineWait::Total}).line, "5");
    EXPECT_EQ(r.sunk.last(), "5");
}
