// The settings file reader: any bytes that read as settings, written back and read again, give the
// same settings.
#include "FuzzCheck.h"

#include "common/ProgramInfo.h"
#include "common/Utf16TextFile.h"
#include "settings/SettingsDocument.h"
#include "settings/SettingsStore.h"

#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <cstdint>

namespace {

const ScreenLimits Screen{1920, 1080, 708, 380};

// The defaults, with the main window where a reader would leave it (a top of 0 reads back as 10).
SettingsValues startValues()
{
    SettingsValues v;
    v.connection = {Serial, ProgramInfo::DefaultComPort, ProgramInfo::DefaultTcpHost, ProgramInfo::DefaultTcpPort};
    v.logInterval = ProgramInfo::DefaultLogInterval;
    v.mainLeft = 50;
    v.mainTop = 60;
    return v;
}

bool sameReadItems(const SettingsValues &a, const SettingsValues &b)
{
    return a.connection == b.connection && a.logInterval == b.logInterval && a.mainLeft == b.mainLeft && a.mainTop == b.mainTop
        && a.logger == b.logger && a.graph == b.graph;
}

// The bytes the settings file gets, written as the program writes it.
QByteArray fileBytes(const SettingsValues &values)
{
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    file.write(Utf16Text::ByteOrderMark);
    FUZZ_CHECK(Utf16Text::writeLines(file, settingsLines(values, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6)))));
    return file.data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QString why;
    SettingsValues first = startValues();
    const QString text = settingsTextFromBytes(bytes, &why);
    if (!why.isEmpty() || !applySettingsText(text, first, Screen))
        return 0;

    const QString written = settingsTextFromBytes(fileBytes(first), &why);
    FUZZ_CHECK(why.isEmpty());
    SettingsValues second = startValues();
    FUZZ_CHECK(applySettingsText(written, second, Screen));
    FUZZ_CHECK(sameReadItems(first, second));
    return 0;
}
