#include "app/WindowSystemCheck.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler previousHandler = nullptr;

// Qt's own message, or, when the environment names no display at all, what is missing.
QString windowSystemFailureText(const QString &qtMessage, bool displayNamed)
{
    if (!displayNamed)
        return QStringLiteral("no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set). "
                              "Start it in a desktop session; --help and --version work without one.");
    return QStringLiteral("the window system did not start. ") + qtMessage.simplified();
}

void handleStartMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        previousHandler(type, context, message);
        return;
    }
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    const bool displayNamed = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    const bool displayNamed = true; // the environment names no display here
#endif
    const QString text = windowSystemFailureText(message, displayNamed);
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(text));
    // Nothing is open yet that needs closing; Qt would abort() right after this handler.
    std::_Exit(EXIT_FAILURE);
}

} // namespace

void expectWindowSystem()
{
    previousHandler = qInstallMessageHandler(handleStartMessage);
}

void windowSystemStarted()
{
    qInstallMessageHandler(previousHandler);
}
