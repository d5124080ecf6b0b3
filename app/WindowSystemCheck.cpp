#include "app/WindowSystemCheck.h"

#include <QCoreApplication>
#include <QList>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

QtMessageHandler previousHandler = nullptr;

// A message (not a debug one) held back while the window system starts, with copies of what its context points to.
struct HeldMessage {
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
};
QList<HeldMessage> held;

// What the platform plugins say when the display they were given does not answer.
struct UnreachableDisplay {
    const char *pluginSays;
    const char *variable;
    const char *kind;
};
const UnreachableDisplay unreachableDisplays[] = {
    {"could not connect to display", "DISPLAY", "display"},
    {"Failed to create wl_display", "WAYLAND_DISPLAY", "Wayland display"},
};

const QString withoutDisplayHint = QStringLiteral("--help and --version work without one.");

// One line for the user: what is missing or unreachable, or the reasons the platform plugins gave.
QString windowSystemFailureText(const QString &qtMessage)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QStringLiteral("no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set). "
                              "Start it in a desktop session; ")
            + withoutDisplayHint;
#endif
    QStringList reasons;
    for (const HeldMessage &message : held) {
        for (const UnreachableDisplay &display : unreachableDisplays) {
            const QString named = qEnvironmentVariable(display.variable);
            if (message.text.startsWith(QLatin1String(display.pluginSays)) && !named.isEmpty())
                return QStringLiteral("cannot reach the %1 \"%2\" named by %3. Start it in a desktop session, or set %3 "
                                      "to a display that is running; ")
                           .arg(QLatin1String(display.kind), named, QLatin1String(display.variable))
                    + withoutDisplayHint;
        }
        reasons << message.text.simplified();
    }
    if (reasons.isEmpty())
        reasons << qtMessage.simplified();
    return QStringLiteral("the window system did not start: ") + reasons.join(QStringLiteral("; "));
}

void handleStartMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtInfoMsg || type == QtWarningMsg || type == QtCriticalMsg) {
        held.append({type, context.file, context.function, context.category, context.line, message});
        return;
    }
    if (type != QtFatalMsg) {
        previousHandler(type, context, message);
        return;
    }
    const QString text = windowSystemFailureText(message);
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
    // The window system started: what it warned about is worth seeing after all.
    for (const HeldMessage &message : std::exchange(held, {})) {
        const QMessageLogContext context(message.file.constData(), message.line, message.function.constData(),
                                         message.category.constData());
        previousHandler(message.type, context, message.text);
    }
}
