#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

class QCoreApplication;

// The program's command line: --trace, --settings FILE, --help, --version.
class CommandLine {
public:
    CommandLine();

    // Answers --help and --version and ends the process when the arguments ask for one; they need no
    // window system (a terminal over ssh, a manual-page generator). Returns otherwise.
    void answerInformationRequest(int &argc, char **argv);

    // Reads the arguments the application left after taking its own (-platform, -style, ...);
    // reports a malformed command line and ends the process.
    void process(const QCoreApplication &app);

    bool trace() const;
    // The settings file given on the command line, empty for the default place.
    QString settingsPath() const;

private:
    QCommandLineParser parser_;
    QCommandLineOption trace_;
    QCommandLineOption settings_;
};
