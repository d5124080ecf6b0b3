#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

// The built k472-sim program on an ephemeral loopback port, and on a pseudo-terminal when the
// arguments ask for one; killed (SIGKILL) at the latest with this object.
class SimProcess {
public:
    SimProcess(const QString &program, const QStringList &arguments)
    {
        const bool pty = arguments.contains(QStringLiteral("--pty")) || arguments.contains(QStringLiteral("--pty-link"));
        process_.start(program, QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
        // It prints where it listens once it does, "TCP 127.0.0.1:PORT" and then "PTY PATH".
        while ((tcpPort_ == 0 || (pty && ptyPath_.isEmpty())) && process_.waitForReadyRead(5000)) {
            while (process_.canReadLine()) {
                const QString line = QString::fromLocal8Bit(process_.readLine()).trimmed();
                if (const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(R"(^TCP 127\.0\.0\.1:(\d+)$)")).match(line);
                    m.hasMatch())
                    tcpPort_ = quint16(m.captured(1).toUInt());
                else if (line.startsWith(QLatin1String("PTY ")))
                    ptyPath_ = line.mid(4);
            }
        }
        if (tcpPort_ == 0 || (pty && ptyPath_.isEmpty()))
            kill();
    }
    ~SimProcess() { kill(); }
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    bool running() const { return process_.state() == QProcess::Running; }
    quint16 tcpPort() const { return tcpPort_; }
    QString ptyPath() const { return ptyPath_; }

    // Ends it at once, without its own clean-up: SIGKILL.
    void kill()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.kill();
        process_.waitForFinished();
    }

private:
    QProcess process_;
    quint16 tcpPort_ = 0;
    QString ptyPath_;
};
