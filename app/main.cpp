#include "app/ControlForm.h"
#include "common/ProgramInfo.h"
#include "logging/GraphForm.h"
#include "logging/LoggerForm.h"
#include "logging/LoggerSettingsForm.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <clocale>
#include <exception>

int main(int argc, char *argv[])
{
    // "." is the decimal point of every number shown, read or written, whatever the user's locale.
    std::setlocale(LC_ALL, "C");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
    QApplication::setApplicationName(QStringLiteral("k472-link"));
    QApplication::setApplicationVersion(ProgramInfo::Version);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Virtual front panel and data logger for the K472 bench multimeter."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption traceOption(QStringLiteral("trace"), QStringLiteral("Show the debug trace above the panel."));
    const QCommandLineOption settingsOption(QStringLiteral("settings"),
                                            QStringLiteral("Read and write the settings in <file> instead of the default place."),
                                            QStringLiteral("file"));
    parser.addOption(traceOption);
    parser.addOption(settingsOption);
    parser.process(app);

    try {
        ControlFormOptions options;
        options.trace = parser.isSet(traceOption);
        options.settingsPath = parser.isSet(settingsOption) ? parser.value(settingsOption)
                                                            : defaultSettingsPath(QApplication::applicationDirPath());
        options.screenSize = QApplication::primaryScreen()->size();

        TControlForm controlForm(options);
        TSettingsForm settingsForm;
        TLoggerForm loggerForm(controlForm.loggerPlace());
        TGraphForm graphForm(controlForm.graphPlace());
        TLoggerSettingsForm loggerSettingsForm;
        controlForm.attachWindows(&settingsForm, &loggerForm, &graphForm, &loggerSettingsForm);
        controlForm.show();
        return app.exec();
    } catch (const std::exception &e) {
        QMessageBox::critical(nullptr, ProgramInfo::Caption, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, ProgramInfo::Caption, QString());
    }
    return 1;
}
