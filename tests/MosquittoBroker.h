#pragma once

// A real mosquitto broker for the tests, started by the test on a free 127.0.0.1 port with a
// configuration file of its own (anonymous access, messages kept on disk across a restart), and
// mosquitto_sub as the subscriber that checks what arrived.

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <pwd.h>
#include <unistd.h>

// A port nothing listens on at the moment.
inline quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

inline bool loopbackPortOpen(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

class MosquittoBroker {
public:
    MosquittoBroker() : port_(freeLoopbackPort())
    {
        QFile config(dir_.filePath("mosquitto.conf"));
        if (!config.open(QIODevice::WriteOnly))
            return;
        // Started by root, mosquitto would become the user "mosquitto", who cannot write here.
        const passwd *user = getpwuid(getuid());
        config.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence true\npersistence_location %2/\n"
                                    "autosave_interval 1\nmax_queued_messages 0\nuser %3\nlog_dest file %2/mosquitto.log\n")
                         .arg(port_)
                         .arg(dir_.path(), QString::fromLocal8Bit(user ? user->pw_name : "root"))
                         .toLocal8Bit());
    }
    ~MosquittoBroker() { stop(); }
    MosquittoBroker(const MosquittoBroker &) = delete;
    MosquittoBroker &operator=(const MosquittoBroker &) = delete;

    // A second listener for TLS with a certificate of its own making (for localhost, signed by
    // nobody the system trusts); its port, 0 when the certificate could not be made.
    quint16 addTlsListener()
    {
        const QString key = dir_.filePath("key.pem"), cert = dir_.filePath("cert.pem");
        if (QProcess::execute("openssl",
                              {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-subj", "/CN=localhost",
                               "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost", "-days", "1"})
            != 0)
            return 0;
        const quint16 port = freeLoopbackPort();
        QFile config(dir_.filePath("mosquitto.conf"));
        if (!config.open(QIODevice::Append))
            return 0;
        config.write(QStringLiteral("listener %1 127.0.0.1\ncertfile %2\nkeyfile %3\n").arg(port).arg(cert, key).toLocal8Bit());
        return port;
    }

    static bool installed() { return !QStandardPaths::findExecutable("mosquitto", {"/usr/sbin", "/usr/bin"}).isEmpty(); }

    quint16 port() const { return port_; }
    QString url(const QString &topic) const { return QStringLiteral("mqtt://127.0.0.1:%1/%2").arg(port_).arg(topic); }

    // Starts it and waits until it takes connections.
    bool start()
    {
        process_.start(QStandardPaths::findExecutable("mosquitto", {"/usr/sbin", "/usr/bin"}), {"-c", dir_.filePath("mosquitto.conf")});
        if (!process_.waitForStarted())
            return false;
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            if (process_.state() != QProcess::Running)
                return false;
            if (loopbackPortOpen(port_))
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    // Stops it as a service stop does (SIGTERM): it saves what it holds for the next start.
    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        resume(); // a broker held still takes its SIGTERM once it runs again
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    // Holds it still (SIGSTOP): connections stay open and nothing is answered, as a broker that hangs.
    void pause() { ::kill(pid_t(process_.processId()), SIGSTOP); }
    void resume() { ::kill(pid_t(process_.processId()), SIGCONT); }

private:
    QTemporaryDir dir_;
    quint16 port_;
    QProcess process_;
};

// mosquitto_sub on a topic with a session the broker keeps (QoS 1), so messages published while it
// is away from a restarted broker still reach it; each message one line.
class MqttSubscriber {
public:
    MqttSubscriber(quint16 port, const QString &topic)
    {
        // Each subscriber a client of its own: a second one with the same id would push the first off.
        static int subscribers = 0;
        const QString id = QStringLiteral("k472-test-%1-%2").arg(getpid()).arg(++subscribers);
        const QStringList arguments{"-h", "127.0.0.1", "-p", QString::number(port), "-t", topic, "-q", "1", "-c", "-i", id, "-v"};
        process_.start("mosquitto_sub", arguments);
        process_.waitForStarted();
    }
    ~MqttSubscriber()
    {
        process_.kill();
        process_.waitForFinished();
    }

    // Waits until the subscription holds: a probe published under the topic comes back.
    bool ready(quint16 port, const QString &probeTopic)
    {
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            QProcess::execute("mosquitto_pub",
                              {"-h", "127.0.0.1", "-p", QString::number(port), "-t", probeTopic, "-m", "probe", "-q", "1"});
            if (waitFor([&](const QStringList &lines) { return lines.contains(probeTopic + " probe"); }, 300))
                return true;
        }
        return false;
    }

    // "topic payload" lines received so far.
    QStringList lines()
    {
        received_ += process_.readAllStandardOutput();
        QStringList all = QString::fromUtf8(received_).split('\n');
        all.removeLast(); // the line not ended yet
        return all;
    }

    // Waits until the condition holds for the lines received.
    bool waitFor(const std::function<bool(const QStringList &)> &condition, int ms)
    {
        const QDeadlineTimer deadline(ms);
        while (!condition(lines())) {
            if (deadline.hasExpired() || process_.state() != QProcess::Running)
                return false;
            process_.waitForReadyRead(50);
        }
        return true;
    }

private:
    QProcess process_;
    QByteArray received_;
};
