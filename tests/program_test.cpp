// The built programs as a shell starts them: options answered without a display, a clear message
// instead of an abort when no window system can be reached, manual pages that list every option.
#include "BuiltFiles.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QString out;
    QString err;
};

// Runs a program without any display; platform empty leaves QT_QPA_PLATFORM unset.
Outcome run(const QString &program, const QStringList &arguments, const QString &platform, const QString &display = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    if (!platform.isEmpty())
        env.insert("QT_QPA_PLATFORM", platform);
    if (!display.isEmpty())
        env.insert("DISPLAY", display);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    Outcome result;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitCode();
    result.exitStatus = process.exitStatus();
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

QString linkProgram()
{
    return fromTestFolder(K472_LINK_PROGRAM);
}

QString simProgram()
{
    return fromTestFolder(K472_SIM_PROGRAM);
}

QString logProgram()
{
    return fromTestFolder(K472_LOG_PROGRAM);
}

} // namespace

TEST(Program, HelpAndVersionNeedNoDisplay)
{
    for (const QString platform : {"", "xcb"}) {
        SCOPED_TRACE(platform.toStdString());
        const Outcome help = run(linkProgram(), {"--help"}, platform);
        EXPECT_EQ(help.exitStatus, QProcess::NormalExit);
        EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
        EXPECT_TRUE(help.out.contains("Usage: ")) << help.out.toStdString();
        EXPECT_TRUE(help.out.contains("--settings <file>"));
        EXPECT_TRUE(help.out.contains("--trace"));
        EXPECT_FALSE(help.out.contains("--help-all")) << "lists no toolkit options";

        const Outcome version = run(linkProgram(), {"--version"}, platform);
        EXPECT_EQ(version.exitStatus, QProcess::NormalExit);
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(version.out, QStringLiteral("k472-link " K472_VERSION "\n"));
    }
    // The simulator and the logger come with the program and say the same version.
    const Outcome simVersion = run(simProgram(), {"--version"}, "");
    EXPECT_EQ(simVersion.exitCode, 0);
    EXPECT_EQ(simVersion.out, QStringLiteral("k472-sim " K472_VERSION "\n"));
    const Outcome logVersion = run(logProgram(), {"--version"}, "");
    EXPECT_EQ(logVersion.exitCode, 0);
    EXPECT_EQ(logVersion.out, QStringLiteral("k472-log " K472_VERSION "\n"));
    // The window system's own options do not stand in the way.
    const Outcome help = run(linkProgram(), {"-platform", "xcb", "-h"}, "xcb");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("Usage: "));
}

TEST(Program, NoDisplayIsAClearMessageAndAFailureNotAnAbort)
{
    for (const QString platform : {"", "xcb"}) {
        SCOPED_TRACE(platform.toStdString());
        const Outcome start = run(linkProgram(), {}, platform);
        EXPECT_EQ(start.exitStatus, QProcess::NormalExit);
        EXPECT_EQ(start.exitCode, 1);
        EXPECT_TRUE(start.err.startsWith("k472-link: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set)"))
            << start.err.toStdString();
        EXPECT_EQ(start.err.count('\n'), 1) << start.err.toStdString();
    }
}

TEST(Program, AnUnreachableDisplayIsNamedInOneLine)
{
    for (const QString platform : {"", "xcb"}) {
        SCOPED_TRACE(platform.toStdString());
        const Outcome start = run(linkProgram(), {}, platform, ":4719");
        EXPECT_EQ(start.exitStatus, QProcess::NormalExit);
        EXPECT_EQ(start.exitCode, 1);
        EXPECT_EQ(start.err,
                  "k472-link: cannot reach the display \":4719\" named by DISPLAY. Start it in a desktop session, "
                  "or set DISPLAY to a display that is running; --help and --version work without one.\n");
    }
}

TEST(Program, ABadOptionIsReported)
{
    const Outcome start = run(linkProgram(), {"--no-such-option"}, "offscreen");
    EXPECT_EQ(start.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(start.exitCode, 1);
    EXPECT_TRUE(start.err.contains("no-such-option")) << start.err.toStdString();
}

TEST(Program, ManualPagesDescribeEveryOption)
{
    for (const QString &program : {linkProgram(), logProgram(), simProgram()}) {
        const QString name = program.section('/', -1);
        SCOPED_TRACE(name.toStdString());
        QFile page(fromTestFolder(K472_SOURCE_DIR "/packaging/") + name + ".1");
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        const QString source = QString::fromUtf8(page.readAll());

        const Outcome help = run(program, {"--help"}, "");
        ASSERT_EQ(help.exitCode, 0);
        const QRegularExpression longOption(QStringLiteral("--([a-z0-9-]+)"));
        int options = 0;
        for (const QRegularExpressionMatch &m : longOption.globalMatch(help.out)) {
            const QString escaped = QStringLiteral("\\-\\-") + m.captured(1).replace('-', QStringLiteral("\\-"));
            EXPECT_TRUE(source.contains(escaped)) << m.captured(0).toStdString();
            ++options;
        }
        EXPECT_GE(options, 4);
        // And the page describes no option the program does not take.
        const QRegularExpression pageOption(QStringLiteral(R"(\\-\\-([a-z0-9]+(?:\\-[a-z0-9]+)*))"));
        for (const QRegularExpressionMatch &m : pageOption.globalMatch(source)) {
            const QString option = QStringLiteral("--") + m.captured(1).remove('\\');
            EXPECT_TRUE(help.out.contains(QRegularExpression(QRegularExpression::escape(option) + QStringLiteral("\\b(?!-)"))))
                << option.toStdString() << " is on the page, not in --help";
        }
    }
}
