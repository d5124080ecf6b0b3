// The simulator's command interpreter: command lines as the line reader hands them over, a quarter
// of a second apart. "#source SPEC" and "#source2 SPEC" set the reading sources as the options do.
// Every known query is answered, in order, in one CR LF line, and the program reads each answer.
#include "FuzzCheck.h"

#include "display/ModePresentation.h"
#include "display/ReadingParser.h"
#include "sim/MeterProtocol.h"

#include <QByteArrayList>
#include <QStringList>
#include <cstdint>

namespace {

// The queries that expect an answer slot. Any other command in a line is still sent to the meter,
// but checkReply does not count it.
const QStringList knownQueries = {"*IDN?", "*OPC?", "READ?", "READ2?", "MODE?", "MODE2?", "LOGCOUNT?", "LOG?"};

// Hands each answer to the program's own reader for that query. A READ reply must parse with no
// status message, and a MODE reply must map to a function index other than 0. MODE2 may instead be
// the fixed "none" triple. LOGCOUNT? and LOG? answers are counted by checkReply but not checked
// here.
void checkAnswer(const QString &query, const QString &answer)
{
    if (query == QLatin1String("READ?") || query == QLatin1String("READ2?")) {
        ReadingDisplay display;
        FUZZ_CHECK(ParseReading(display, answer, SlotMain).statusMessage.isEmpty());
    } else if (query == QLatin1String("MODE?")) {
        FUZZ_CHECK(mainModeView(answer).functionIndex != 0);
    } else if (query == QLatin1String("MODE2?")) {
        FUZZ_CHECK(answer == QLatin1String("NONE,NONE,FIXED") || secondModeView(answer).functionIndex != 0);
    } else if (query == QLatin1String("*OPC?")) {
        FUZZ_CHECK(answer == QLatin1String("1"));
    } else if (query == QLatin1String("*IDN?")) {
        // The identity reply only has to contain the fixed maker and model text.
        FUZZ_CHECK(answer.contains(QLatin1String("ORVELTRON, K472")));
    }
}

// Splits the command line on ';' as the interpreter does, trims and upper-cases each part, and
// keeps the known queries in their order. With none, the reply is not checked. Otherwise it must
// be one line ending in CR LF, with one ';'-separated answer per query. For example, "read?;
// *opc?" needs a body of the form "reading;1".
void checkReply(const QByteArray &line, const MeterReply &reply)
{
    QStringList queries;
    for (const QByteArray &part : line.split(';')) {
        const QString command = QString::fromLatin1(part).trimmed().toUpper();
        if (knownQueries.contains(command))
            queries << command;
    }
    if (queries.isEmpty())
        return;
    FUZZ_CHECK(reply.bytes.endsWith("\r\n"));
    // With CR LF removed, the body must contain no further CR, LF or NUL, so the reply reads as a
    // single line.
    const QByteArray body = reply.bytes.chopped(2);
    FUZZ_CHECK(!body.contains('\r') && !body.contains('\n') && !body.contains('\0'));
    const QStringList answers = QString::fromLatin1(body).split(QLatin1Char(';'));
    // This count only matches if no single answer contains a ';' of its own.
    FUZZ_CHECK(answers.size() == queries.size());
    for (qsizetype i = 0; i < queries.size(); ++i)
        checkAnswer(queries[i], answers[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The meter runs on a default FaultPlan, which nothing in this harness changes.
    FaultPlan faults;
    MeterProtocol meter(faults);
    double seconds = 0;
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    // A trailing CR is dropped, so LF and CR LF input give the same commands.
    for (QByteArray line : input.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Source directives take no time and produce no reply. A spec that ReadingSource::parse
        // rejects is ignored.
        if (line.startsWith("#source ") || line.startsWith("#source2 ")) {
            // The spec is everything after the first space, so "#source2 X" gives "X".
            const QString spec = QString::fromLatin1(line.mid(line.indexOf(' ') + 1));
            if (const std::optional<ReadingSource> source = ReadingSource::parse(spec))
                line.startsWith("#source ") ? meter.setMainSource(*source) : meter.setSecondSource(*source);
            continue;
        }
        checkReply(line, meter.handleLine(line, seconds));
        // The clock advances 0.25 s after every command line, including empty and unknown ones.
        seconds += 0.25;
    }
    return 0;
}
