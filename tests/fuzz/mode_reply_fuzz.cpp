// Replies to "MODE?" and "MODE2?", one per line, decoded and trimmed as the link does, through both
// presentations: lamps, function index, range readout and the auto/fixed label.
#include "FuzzCheck.h"

#include "common/StatusText.h"
#include "display/ModePresentation.h"

#include <QByteArrayList>
#include <algorithm>
#include <cstdint>

namespace {

void checkCommon(const ModeView &v, const QString &reply)
{
    FUZZ_CHECK(v.functionIndex >= 0 && v.functionIndex <= 13);
    const auto lit = std::count(v.lit.begin(), v.lit.end(), true);
    FUZZ_CHECK(lit == (v.functionIndex == 0 ? 0 : v.functionIndex == 10 || v.functionIndex == 11 ? 2 : 1));
    // The ranging field follows the second comma (or the first, or is the whole reply) and keeps any further commas.
    const bool rangingIsAuto = reply.endsWith(QLatin1String(",AUTO")) || reply == QLatin1String("AUTO");
    FUZZ_CHECK(v.autoranging == (rangingIsAuto && reply.count(QLatin1Char(',')) <= 2));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QByteArray &raw : input.split('\n')) {
        const QString reply = trimControl(QString::fromLatin1(raw));

        const ModeView main = mainModeView(reply);
        checkCommon(main, reply);
        const bool temperature = main.functionIndex == 12 || main.functionIndex == 13;
        FUZZ_CHECK(main.showRange == (main.functionIndex != 0 && !temperature));
        FUZZ_CHECK(!temperature || main.rangeText.isEmpty());
        FUZZ_CHECK(main.rangeText == trimControl(main.rangeText));
        if (main.showRange)
            FUZZ_CHECK(main.autoManText == (main.autoranging ? QLatin1String("AUTO") : QLatin1String("FIXED")));
        // The function word is read whatever its letter case.
        FUZZ_CHECK(mainModeView(reply.toLower()).functionIndex == main.functionIndex);

        const ModeView second = secondModeView(reply);
        checkCommon(second, reply);
        FUZZ_CHECK(second.autoranging == main.autoranging);
        if (second.functionIndex == 12 || second.functionIndex == 13)
            FUZZ_CHECK(reply.section(QLatin1Char(','), 0, 0).toUpper() == QLatin1String("TEMP"));
    }
    return 0;
}
