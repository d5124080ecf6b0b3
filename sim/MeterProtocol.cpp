/*
 * Interprets the meter's command lines under one mutex. Each line splits at semicolons: setting
 * commands change MeterState, and queries are answered and joined. The FaultPlan then decides
 * whether and how the reply goes out. The setters and getters take the same lock, and answer
 * relies on handleLine already holding it.
 */
#include "sim/MeterProtocol.h"

#include "sim/MeterLog.h"

#include <QStringList>

MeterProtocol::MeterProtocol(FaultPlan &faults) : faults_(faults) {}

void MeterProtocol::setSettings(const MeterSettings &settings)
{
    QMutexLocker lock(&mutex_);
    settings_ = settings;
}

MeterSettings MeterProtocol::settings() const
{
    QMutexLocker lock(&mutex_);
    return settings_;
}

void MeterProtocol::setMainSource(const ReadingSource &source)
{
    QMutexLocker lock(&mutex_);
    state_.setMainSource(source);
}

void MeterProtocol::setSecondSource(const ReadingSource &source)
{
    QMutexLocker lock(&mutex_);
    state_.setSecondSource(source);
}

MeterState MeterProtocol::state() const
{
    QMutexLocker lock(&mutex_);
    return state_;
}

// Queries are compared trimmed and upper-cased, so "read?" works like "READ?"; an unknown query
// gives an empty string, which handleLine drops.
QString MeterProtocol::answer(const QString &query, double seconds, bool &isReading)
{
    const QString q = query.trimmed().toUpper();
    if (q == QLatin1String("*IDN?"))
        return settings_.idn;
    if (q == QLatin1String("*OPC?"))
        return QStringLiteral("1");
    if (q == QLatin1String("READ?") || q == QLatin1String("READ2?")) {
        isReading = true;
        return q == QLatin1String("READ?") ? state_.read(seconds) : state_.read2(seconds);
    }
    if (q == QLatin1String("MODE?"))
        return state_.mode(seconds);
    if (q == QLatin1String("MODE2?"))
        return state_.mode2(seconds);
    if (q == QLatin1String("LOGCOUNT?"))
        return QString::number(settings_.logCount);
    return {};
}

MeterReply MeterProtocol::handleLine(const QByteArray &line, double seconds)
{
    QMutexLocker lock(&mutex_);
    MeterReply reply;
    QByteArrayList parts;
    bool anyQuery = false;
    bool reading = false;
    for (const QByteArray &raw : line.split(';')) {
        const QString command = QString::fromLatin1(raw).trimmed();
        if (command.isEmpty())
            continue;
        // Anything without a question mark is a setting command; the result of state_.command is
        // not used, so unknown words are silently ignored.
        if (!command.contains(QLatin1Char('?'))) {
            if (!faults_.ignores(command))
                state_.command(command);
            continue;
        }
        anyQuery = true;
        if (command.trimmed().toUpper() == QLatin1String("LOG?")) {
            parts << meterLogReply(settings_.logCount, settings_.logValues);
            continue;
        }
        const QString text = answer(command, seconds, reading);
        if (!text.isEmpty())
            parts << text.toLatin1();
    }
    // countExchange is consulted for every line, even one that gets no reply, and before any other
    // fault.
    reply.closeLink = faults_.countExchange();
    // A line of only commands, or only unknown queries, gets no bytes, and none of the later fault
    // calls is made for it.
    if (!anyQuery || parts.isEmpty())
        return reply;
    if (faults_.takeSilence())
        return reply;

    QByteArray body = parts.join(';');
    if (const qint64 huge = faults_.takeHugeLine(); huge > 0)
        body = QByteArray(huge, '9');
    body.append(QByteArray(faults_.takeNulRun(), '\0'));
    bool lineEnd = true;
    if (faults_.takeEndless()) {
        reply.endless = true;
        lineEnd = false;
    }
    if (const std::optional<Garble> garble = faults_.takeGarble(line)) {
        switch (*garble) {
        case Garble::WrongUnits: {
            const qsizetype space = body.indexOf(' ');
            const QString other = MeterState::unitsOf(state_.function() == MeterState::Ohms ? MeterState::Vdc : MeterState::Ohms);
            // Keeps the text up to the first space and swaps the units: "1.23400e+00 VDC" becomes
            // "1.23400e+00 OHM", and an ohms reading gets VDC.
            body = (space < 0 ? body : body.left(space)) + ' ' + other.toLatin1();
            break;
        }
        case Garble::CutHalf:
            body = body.left(body.size() / 2);
            break;
        case Garble::Glued:
            body = body + body;
            break;
        case Garble::Shifted:
            // The shifted reply sends nothing now; heldBack_ keeps it, line end included, and the
            // next reply built past this step goes out with it in front.
            heldBack_ = body + "\r\n";
            reply.delayMs = reading ? settings_.latencyMs : 0;
            return reply;
        case Garble::NulByte:
            body.insert(body.size() / 2, '\0');
            break;
        case Garble::NoLineEnd:
            lineEnd = false;
            break;
        }
    }
    reply.bytes = std::exchange(heldBack_, {}) + body + (lineEnd ? QByteArray("\r\n") : QByteArray());
    // Latency applies only when the line held READ? or READ2?: "VDC;READ?" waits latencyMs plus
    // takeLate, while "*IDN?" waits only what takeLate adds.
    reply.delayMs = (reading ? settings_.latencyMs : 0) + faults_.takeLate();
    return reply;
}
