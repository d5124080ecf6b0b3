#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>

// -h, --help. QCommandLineParser::addHelpOption() also adds --help-all, "including Qt specific options",
// which lists nothing more here: k472-sim has none, and k472-link answers before its window system
// (and with it the toolkit's options) exists. The caller shows the help when the option is set.
inline QCommandLineOption addHelpOption(QCommandLineParser &parser)
{
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Displays help on commandline options."));
    parser.addOption(help);
    return help;
}
