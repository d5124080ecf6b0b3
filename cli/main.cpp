#include "cli/LogCommandLine.h"
#include "cli/LogSession.h"
#include "cli/MqttTarget.h"
#include "cli/SignalWatch.h"
#include "cli/TerminalStatus.h"
#include "common/ProgramInfo.h"

#include <QCoreApplication>
#include <QLocale>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    // "." is the decimal point of every number read or written, whatever the user's locale.
    std::setlocale(LC_ALL, "C");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("k472-log"));
    QCoreApplication::setApplicationVersion(ProgramInfo::Version);
    QLocale::setDefault(QLocale::c());

    const LogCommandLine commandLine = parseLogCommandLine(QCoreApplication::arguments());
    switch (commandLine.outcome) {
    case LogCommandLine::Outcome::Help:
    case LogCommandLine::Outcome::Version:
        std::fputs(commandLine.text.toLocal8Bit().constData(), stdout);
        return ExitStatus::Done;
    case LogCommandLine::Outcome::Bad:
        std::fprintf(stderr, "k472-log: %s\n", commandLine.text.toLocal8Bit().constData());
        return ExitStatus::BadArguments;
    case LogCommandLine::Outcome::Run:
        break;
    }
    const LogOptions &options = commandLine.options;
    // The broker's password leaves the process list now that it has been read.
    hideMqttPasswords(argc, argv);

    // A reader of standard output that goes away is a failed write, not the end of the process.
    std::signal(SIGPIPE, SIG_IGN);
    // One status line on a terminal, unless the readings themselves go to that terminal.
    const bool terminal = isatty(STDERR_FILENO) && !(options.output == QLatin1String("-") && isatty(STDOUT_FILENO));
    TerminalStatus status(stderr, terminal, options.verbose);
    LogSession session(options, status);
    SignalWatch signalWatch;
    QObject::connect(&signalWatch, &SignalWatch::stopRequested, &session, &LogSession::stop);
    QObject::connect(&session, &LogSession::finished, &app, [](int exitStatus) { QCoreApplication::exit(exitStatus); });
    session.start();
    const int exitStatus = QCoreApplication::exec();
    status.finish();
    return exitStatus;
}
