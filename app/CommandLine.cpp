#include "app/CommandLine.h"

#include <QCoreApplication>
#include <QStringList>

CommandLine::CommandLine()
    : trace_(QStringLiteral("trace"), QStringLiteral("Show the debug trace above the panel.")),
      settings_(QStringLiteral("settings"), QStringLiteral("Read and write the settings in <file> instead of the default place."),
                QStringLiteral("file"))
{
    parser_.setApplicationDescription(QStringLiteral("Virtual front panel and data logger for the K472 bench multimeter."));
    parser_.addHelpOption();
    parser_.addVersionOption();
    parser_.addOption(trace_);
    parser_.addOption(settings_);
}

void CommandLine::answerInformationRequest(int &argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Options of the window system (-platform ...) are unknown here: they only matter to a window.
    parser_.parse(arguments);
    const bool help = parser_.isSet(QStringLiteral("help")) || parser_.isSet(QStringLiteral("help-all"));
    const bool version = parser_.isSet(QStringLiteral("version"));
    if (!help && !version)
        return;
    const QCoreApplication app(argc, argv);
    if (version)
        parser_.showVersion();
    parser_.showHelp(EXIT_SUCCESS);
}

void CommandLine::process(const QCoreApplication &app)
{
    parser_.process(app);
}

bool CommandLine::trace() const
{
    return parser_.isSet(trace_);
}

QString CommandLine::settingsPath() const
{
    return parser_.value(settings_);
}
