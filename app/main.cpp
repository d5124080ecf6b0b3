/*
 * Fixes the C locale, the application's name, version and desktop name, and answers --help and
 * --version before any window system is needed. The QApplication is created between
 * expectWindowSystem and windowSystemStarted, and only then is the whole command line checked. The
 * main window and its settings, logger, graph and logger settings windows are built and attached.
 * The journal is started, and the event loop runs. An exception while they are built ends in an
 * error box and exit status 1.
 */
#include "app/CommandLine.h"
#include "gui/ControlForm.h"
#include "app/WindowSystemCheck.h"
#include "common/ProgramInfo.h"
#include "gui/GraphForm.h"
#include "gui/LoggerForm.h"
#include "gui/LoggerSettingsForm.h"
#include "gui/WindowPlacement.h"
#include "settings/InstalledProgram.h"
#include "gui/SettingsForm.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>
#include <clocale>
#include <exception>

int main(int argc, char *argv[])
{
    // "." is the decimal point of every number shown, read or written, whatever the user's locale.
    std::setlocale(LC_ALL, "C");
    QApplication::setApplicationName(QStringLiteral("k472-link"));
    QApplication::setApplicationVersion(ProgramInfo::Version);
    // The desktop matches the windows to the installed entry and its icon by this name.
    QApplication::setDesktopFileName(ApplicationId);

    CommandLine commandLine;
    // Must come before QApplication, which takes its own options out of argc and argv; for help or
    // version the process ends here.
    commandLine.answerInformationRequest(argc, argv);

    expectWindowSystem();
    QApplication app(argc, argv);
    windowSystemStarted();
    QLocale::setDefault(QLocale::c());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/k472-link.svg")));
    commandLine.process(app);

    try {
        ControlFormOptions options;
        options.trace = commandLine.trace();
        // Without --settings the file's place is derived from the executable's directory.
        options.settingsPath = commandLine.settingsPath().isEmpty() ? defaultSettingsPath(QApplication::applicationDirPath())
                                                                    : commandLine.settingsPath();
        options.screenSize = desktopExtent();

        TControlForm controlForm(options);
        TSettingsForm settingsForm;
        TLoggerForm loggerForm(controlForm.loggerPlace());
        TGraphForm graphForm(controlForm.graphPlace());
        TLoggerSettingsForm loggerSettingsForm;
        controlForm.attachWindows(&settingsForm, &loggerForm, &graphForm, &loggerSettingsForm);
        controlForm.startJournal(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
        controlForm.show();
        return app.exec();
    } catch (const std::exception &e) {
        QMessageBox::critical(nullptr, ProgramInfo::Caption, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, ProgramInfo::Caption, QString());
    }
    return 1;
}
