// k472-log's ways into a lab's tools, each part on its own: the line protocol, the MQTT address and
// the password kept out of the process list, Home Assistant's discovery, the meter's setup, the
// Prometheus text checked by promtool and served over loopback, and the MQTT publisher against a
// real mosquitto broker that comes and goes.
#include "LogFiles.h"
#include "MosquittoBroker.h"
#include "cli/HomeAssistantDiscovery.h"
#include "cli/InfluxLine.h"
#include "cli/MetricsServer.h"
#include "cli/MetricsText.h"
#include "cli/MqttPublisher.h"
#include "cli/MqttTarget.h"
#include "cli/StreamOutput.h"
#include "display/MeterSetup.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <gtest/gtest.h>
#include <iostream>
#include <numeric>
#include <vector>

namespace {

bool waitUntil(const std::function<bool()> &condition, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// promtool's verdict on a text in Prometheus' format: "" when it passes, else what it says.
QString promtoolComplaint(const QByteArray &text)
{
    QProcess promtool;
    promtool.start("promtool", {"check", "metrics"});
    if (!promtool.waitForStarted())
        return "promtool did not start";
    promtool.write(text);
    promtool.closeWriteChannel();
    promtool.waitForFinished();
    if (promtool.exitStatus() == QProcess::NormalExit && promtool.exitCode() == 0)
        return {};
    return QString::fromUtf8(promtool.readAllStandardError() + promtool.readAllStandardOutput());
}

// The whole answer of the endpoint to one request written as given.
QByteArray ask(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000))
        return {};
    socket.write(request);
    QByteArray answer;
    const QDeadlineTimer deadline(5000);
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        socket.waitForReadyRead(10);
        answer += socket.readAll();
    }
    return answer + socket.readAll();
}

QByteArray bodyOf(const QByteArray &response)
{
    return response.mid(response.indexOf("\r\n\r\n") + 4);
}

} // namespace

TEST(InfluxLine, OneParsableLinePerReadingWithNanosecondTimes)
{
    LogStore log;
    log.setUnitHeaders("Vdc", "HZ");
    log.appendRow(readingRow(1, 0, 1.2345, 50.01));
    log.appendRow(readingRow(2, 0.5, std::nullopt, 1.5e-7));
    log.appendRow(readingRow(3, 1, std::nullopt, std::nullopt));
    EXPECT_EQ(influxLine(log, 0, "A 1,=x", 1797516187125),
              "k472,meter=A\\ 1\\,\\=x,function=VDC,main_units=Vdc,second_units=HZ main=1.2345,second=50.01,elapsed=0,id=1i "
              "1797516187125000000\n");
    // Invalid readings leave their fields out; the reading's number keeps the line valid.
    EXPECT_EQ(influxLine(log, 1, "0", 1000),
              "k472,meter=0,function=VDC,main_units=Vdc,second_units=HZ second=1.5E-7,elapsed=0.5,id=2i 1000000000\n");
    EXPECT_EQ(influxLine(log, 2, "0", 1), "k472,meter=0,function=VDC,main_units=Vdc,second_units=HZ elapsed=1,id=3i 1000000\n");

    // The grammar: measurement and tags, fields, a time of nanoseconds; no empty tag value.
    const QRegularExpression line(R"(^k472(,[a-z_]+=([^ ,=\\]|\\.)+)+ [a-z_]+=[-0-9.E]+i?(,[a-z_]+=[-0-9.E]+i?)* (\d{19})\n$)");
    log.setUnitHeaders("Adc", "");
    for (qsizetype row = 0; row < log.rowCount(); ++row) {
        const QString text = QString::fromUtf8(influxLine(log, row, "12345", 1797516187125 + row));
        const QRegularExpressionMatch m = line.match(text);
        ASSERT_TRUE(m.hasMatch()) << text.toStdString();
        EXPECT_EQ(m.captured(4).toLongLong(), (1797516187125 + row) * 1000000);
        EXPECT_FALSE(text.contains("second_units")) << text.toStdString();
        EXPECT_TRUE(text.contains("function=IDC")) << text.toStdString();
    }
}

TEST(JsonLine, ClockTimeInUtcWithMilliseconds)
{
    EXPECT_EQ(utcTimeText(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(utcTimeText(1797516187125), "2026-12-17T14:03:07.125Z");
    EXPECT_EQ(utcTimeText(1797516187005), "2026-12-17T14:03:07.005Z");
}

TEST(MqttTarget, AddressesAndWhyOthersAreRefused)
{
    const MqttTarget plain = *readMqttTarget("mqtt://broker.lab/bench/k472").target;
    EXPECT_EQ(plain.host, "broker.lab");
    EXPECT_EQ(plain.port, 1883);
    EXPECT_FALSE(plain.tls);
    EXPECT_EQ(plain.topic, "bench/k472");
    EXPECT_TRUE(plain.user.isEmpty());

    const MqttTarget secure = *readMqttTarget("mqtts://lab%40x:p%40ss:w@[::1]:8884/k472").target;
    EXPECT_TRUE(secure.tls);
    EXPECT_EQ(secure.host, "::1");
    EXPECT_EQ(secure.port, 8884);
    EXPECT_EQ(secure.user, "lab@x");
    EXPECT_EQ(secure.password, "p@ss:w");
    EXPECT_EQ(secure.label(), "mqtts://[::1]:8884/k472"); // never the user or the password
    EXPECT_EQ(readMqttTarget("mqtts://broker/t").target->port, 8883);

    const struct {
        const char *text;
        const char *why;
    } refused[] = {
        {"http://broker/t", "the address begins with mqtt:// or mqtts://"},
        {"mqtt://broker", "no topic: give it after the broker, mqtt://broker.lab/bench/k472"},
        {"mqtt://broker/", "no topic: give it after the broker, mqtt://broker.lab/bench/k472"},
        {"mqtt://broker/a/+/b", "the topic holds + or #, which only subscriptions use"},
        {"mqtt://broker/a?x=1", "the address ends with the topic; it takes no ? or #"},
        {"mqtt://:secret@broker/t", "a password without a user name"},
        {"mqtt:///t", "no broker named"},
    };
    for (const auto &r : refused) {
        const MqttTargetEntry entry = readMqttTarget(r.text);
        EXPECT_FALSE(entry.target) << r.text;
        EXPECT_EQ(entry.error, r.why) << r.text;
    }
}

TEST(MqttTarget, PasswordsLeaveTheArguments)
{
    std::vector<std::string> texts = {
        "k472-log", "--mqtt", "mqtt://lab:s3cr3t@broker:1883/a/b", "--mqtt=mqtts://u:p@x@h/t", "mqtt://nobody@broker/t",
        "--output", "run.csv"};
    std::vector<std::vector<char>> storage;
    std::vector<char *> argv;
    for (const std::string &t : texts) {
        storage.emplace_back(t.begin(), t.end());
        storage.back().push_back('\0');
    }
    for (auto &s : storage)
        argv.push_back(s.data());
    EXPECT_EQ(hideMqttPasswords(int(argv.size()), argv.data()), 2);
    EXPECT_STREQ(argv[2], "mqtt://lab:*@broker:1883/a/b");
    EXPECT_STREQ(argv[3], "--mqtt=mqtts://u:*@h/t");
    EXPECT_STREQ(argv[4], "mqtt://nobody@broker/t");
    EXPECT_STREQ(argv[6], "run.csv");
    // Nothing of the password is left in the argument's bytes.
    const std::string bytes(storage[2].begin(), storage[2].end());
    EXPECT_EQ(bytes.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(bytes.size(), texts[2].size() + 1);
}

TEST(HomeAssistantDiscovery, OneSensorPerDisplayOfTheMeter)
{
    const auto messages = homeAssistantDiscovery("lab/k472", "ORVELTRON, K472, SN 42/7, 1.01", "Vdc", "HZ");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].first, "homeassistant/sensor/k472_SN_42_7/main/config");
    EXPECT_EQ(messages[1].first, "homeassistant/sensor/k472_SN_42_7/second/config");
    const QJsonObject main = QJsonDocument::fromJson(messages[0].second).object();
    EXPECT_EQ(main.value("state_topic").toString(), "lab/k472");
    EXPECT_EQ(main.value("value_template").toString(), "{{ value_json.main }}");
    EXPECT_EQ(main.value("unit_of_measurement").toString(), "V");
    EXPECT_EQ(main.value("device_class").toString(), "voltage");
    EXPECT_EQ(main.value("availability_topic").toString(), "lab/k472/status");
    EXPECT_EQ(main.value("unique_id").toString(), "k472_SN_42_7_main");
    const QJsonObject device = main.value("device").toObject();
    EXPECT_EQ(device.value("serial_number").toString(), "SN 42/7");
    EXPECT_EQ(device.value("model").toString(), "K472");
    EXPECT_EQ(device.value("sw_version").toString(), "1.01");
    const QJsonObject second = QJsonDocument::fromJson(messages[1].second).object();
    EXPECT_EQ(second.value("unit_of_measurement").toString(), "Hz");
    EXPECT_EQ(second.value("device_class").toString(), "frequency");
    EXPECT_EQ(second.value("device").toObject(), device);

    // No second display, and units without a device class.
    const auto ohms = homeAssistantDiscovery("t", "ORVELTRON, K472, 0, 1.01", "OHM", "");
    ASSERT_EQ(ohms.size(), 1u);
    const QJsonObject sensor = QJsonDocument::fromJson(ohms[0].second).object();
    EXPECT_EQ(sensor.value("unit_of_measurement").toString(), QString::fromUtf8("\u03a9"));
    EXPECT_FALSE(sensor.contains("device_class"));
}

TEST(MeterSetup, FunctionAndRangeAsTheKeysSendThem)
{
    EXPECT_EQ(mainFunctionCommand("freq"), "FREQ");
    EXPECT_EQ(mainFunctionCommand("vac;db"), "VAC;DB");
    EXPECT_FALSE(mainFunctionCommand("VOLTS"));
    EXPECT_EQ(rangeCommands("auto"), QStringList{"AUTO"});
    EXPECT_EQ(rangeCommands("up"), QStringList{"RANGEUP"});
    EXPECT_EQ(rangeCommands("Down 3"), QStringList({"RANGEDOWN", "RANGEDOWN", "RANGEDOWN"}));
    EXPECT_EQ(rangeCommands("up2"), QStringList({"RANGEUP", "RANGEUP"}));
    for (const char *bad : {"up 0", "up 10", "sideways", "auto 2", ""})
        EXPECT_FALSE(rangeCommands(bad)) << bad;
}

TEST(MeterSetup, CommandsOneByOneThenTheModeDecides)
{
    MeterSetup setup("FREQ", {"RANGEUP", "RANGEUP"});
    EXPECT_EQ(setup.state(), MeterSetup::State::Sending);
    EXPECT_EQ(setup.nextCommand(), "FREQ");
    EXPECT_EQ(setup.nextCommand(), "RANGEUP");
    EXPECT_EQ(setup.nextCommand(), "RANGEUP");
    EXPECT_FALSE(setup.nextCommand());
    setup.modeReply("VDC,10V,AUTO");
    setup.allAnswered();
    ASSERT_EQ(setup.state(), MeterSetup::State::Checking);
    setup.pollCycle();
    setup.modeReply("FREQ,1MHZ,FIXED"); // the reply to the query after the last command
    setup.pollCycle();
    EXPECT_EQ(setup.state(), MeterSetup::State::Checking);
    setup.pollCycle();
    EXPECT_EQ(setup.state(), MeterSetup::State::Done);

    const struct {
        const char *function;
        QStringList range;
        const char *mode;
        const char *refusal; // "" when taken
    } cases[] = {
        {"FREQ", {}, "VDC,10V,AUTO", "The meter did not take FREQ: it measures VDC"},
        {"VAC;DB", {}, "VAC,1V,AUTO", ""},
        {"TEMPC", {}, "TEMPF,K,AUTO", "The meter did not take TEMPC: it measures TEMPF"},
        {"", {"AUTO"}, "OHMS,1kOHM,FIXED", "The meter did not take AUTO: its range is fixed"},
        {"OHMS", {"RANGEDOWN"}, "OHMS,100OHM,FIXED", ""},
        {"OHMS", {"RANGEDOWN"}, "OHMS,100OHM,AUTO", "The meter did not take OHMS RANGEDOWN: its range is automatic"},
    };
    for (const auto &c : cases) {
        MeterSetup one(c.function, c.range);
        while (one.nextCommand()) {}
        one.modeReply("NONE,NONE,NONE");
        one.allAnswered();
        one.modeReply(c.mode);
        for (int cycle = 0; cycle < 3; ++cycle)
            one.pollCycle();
        EXPECT_EQ(one.state(), *c.refusal ? MeterSetup::State::Refused : MeterSetup::State::Done) << c.function << " " << c.mode;
        EXPECT_EQ(one.refusal(), c.refusal);
    }
    EXPECT_EQ(MeterSetup().state(), MeterSetup::State::Done);
}

TEST(MetricsText, PrometheusFormatThatPromtoolPasses)
{
    MetricsSnapshot s;
    s.linkUp = false;
    const QByteArray before = metricsText(s, 0);
    EXPECT_TRUE(before.contains("\nk472_link_up 0\n")) << before.toStdString();
    EXPECT_FALSE(before.contains("k472_reading{"));
    EXPECT_FALSE(before.contains("k472_reading_age_seconds"));
    EXPECT_EQ(promtoolComplaint(before), "");

    s.meter = "SN \"7\"\\";
    s.main = {"Vdc", 1.2345};
    s.second = {"HZ", std::nullopt};
    s.readings = 42;
    s.linkUp = true;
    s.latestMs = 1000;
    const QByteArray text = metricsText(s, 3500);
    EXPECT_TRUE(text.contains("k472_reading{meter=\"SN \\\"7\\\"\\\\\",display=\"main\",units=\"Vdc\",function=\"VDC\"} 1.2345\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("display=\"second\",units=\"HZ\",function=\"FREQ\"} NaN\n"));
    EXPECT_TRUE(text.contains("k472_readings_total{meter=\"SN \\\"7\\\"\\\\\"} 42\n"));
    EXPECT_TRUE(text.contains("k472_link_up{meter=\"SN \\\"7\\\"\\\\\"} 1\n"));
    EXPECT_TRUE(text.contains("k472_reading_age_seconds{meter=\"SN \\\"7\\\"\\\\\"} 2.5\n"));
    EXPECT_EQ(promtoolComplaint(text), "");
}

TEST(MetricsServer, ListenAddresses)
{
    const struct {
        const char *text;
        const char *address; // "" when refused
        quint16 port;
    } cases[] = {
        {"9100", "127.0.0.1", 9100},
        {"0.0.0.0:9100", "0.0.0.0", 9100},
        {"[::1]:9101", "::1", 9101},
        {"127.0.0.2:1", "127.0.0.2", 1},
        {"::1:9100", "", 0},
        {"metrics.lab:9100", "", 0},
        {"70000", "", 0},
        {"0", "", 0},
        {"", "", 0},
        {"+80", "", 0},
    };
    for (const auto &c : cases) {
        const ListenAddressEntry entry = readListenAddress(c.text);
        if (!*c.address) {
            EXPECT_FALSE(entry.address) << c.text;
            EXPECT_FALSE(entry.error.isEmpty());
            continue;
        }
        ASSERT_TRUE(entry.address) << c.text;
        EXPECT_EQ(entry.address->address, QHostAddress(c.address)) << c.text;
        EXPECT_EQ(entry.address->port, c.port) << c.text;
    }
}

TEST(MetricsServer, AnswersOnlyGetMetricsAndReadsAtMostASmallRequest)
{
    int served = 0;
    MetricsServer server([&served] {
        ++served;
        return QByteArray("# HELP k472_link_up Up.\n# TYPE k472_link_up gauge\nk472_link_up 1\n");
    });
    ASSERT_TRUE(server.listen({QHostAddress::LocalHost, 0})) << server.errorString().toStdString();

    const QByteArray ok = ask(server.port(), "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n\r\n");
    EXPECT_TRUE(ok.startsWith("HTTP/1.1 200 OK\r\n")) << ok.toStdString();
    EXPECT_TRUE(ok.contains("\r\nContent-Type: text/plain; version=0.0.4; charset=utf-8\r\n"));
    EXPECT_EQ(promtoolComplaint(bodyOf(ok)), "");
    EXPECT_EQ(served, 1);

    const struct {
        QByteArray request;
        QByteArray status;
    } refused[] = {
        {"GET / HTTP/1.1\r\n\r\n", "404 Not Found"},
        {"GET /metrics/../etc HTTP/1.1\r\n\r\n", "404 Not Found"},
        {"POST /metrics HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", "405 Method Not Allowed"},
        {"HEAD /metrics HTTP/1.1\r\n\r\n", "405 Method Not Allowed"},
        {"hello\r\n\r\n", "400 Bad Request"},
        {"GET /metrics HTTP/1.1\r\nX: " + QByteArray(MetricsServer::MaxRequestBytes, 'x'), "431 Request Header Fields Too Large"},
    };
    for (const auto &r : refused) {
        const QByteArray answer = ask(server.port(), r.request);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 " + r.status + "\r\n"))
            << r.request.left(40).toStdString() << " -> " << answer.toStdString();
    }
    EXPECT_TRUE(ask(server.port(), "POST /metrics HTTP/1.1\r\n\r\n").contains("\r\nAllow: GET\r\n"));
    EXPECT_EQ(served, 1); // only the one GET /metrics asked for the text

    // A second server cannot take the same port, and says so.
    MetricsServer other([] { return QByteArray(); });
    EXPECT_FALSE(other.listen({QHostAddress::LocalHost, server.port()}));
    EXPECT_TRUE(other.errorString().startsWith(QStringLiteral("Cannot listen on 127.0.0.1:%1: ").arg(server.port())))
        << other.errorString().toStdString();
}

// mqtts:// checks the broker's certificate against the system's: a broker whose certificate no
// trusted authority signed gets nothing, and its absence is told.
TEST(MqttPublisher, ABrokerWithACertificateNobodyTrustsGetsNothing)
{
    if (!MosquittoBroker::installed())
        GTEST_SKIP() << "mosquitto is not installed (scripts/setup installs it)";
    MosquittoBroker broker;
    const quint16 tlsPort = broker.addTlsListener();
    ASSERT_NE(tlsPort, 0);
    ASSERT_TRUE(broker.start());
    ASSERT_TRUE(loopbackPortOpen(tlsPort));
    MqttSubscriber subscriber(broker.port(), "lab/k472/#");
    ASSERT_TRUE(subscriber.ready(broker.port(), "lab/k472/probe"));
    MqttPublisher publisher(*readMqttTarget(QStringLiteral("mqtts://127.0.0.1:%1/lab/k472").arg(tlsPort)).target);
    QStringList notices;
    QObject::connect(&publisher, &MqttPublisher::notice, [&](const QString &text) { notices << text; });
    ASSERT_TRUE(publisher.start());
    for (int n = 1; n <= 10; ++n)
        publisher.publish("{}");
    EXPECT_TRUE(waitUntil([&] { return !notices.filter("cannot be reached").isEmpty(); }, MqttPublisher::AbsenceToldAfterMs + 3000))
        << notices.join('\n').toStdString();
    EXPECT_FALSE(publisher.connected());
    publisher.finish();
    EXPECT_EQ(publisher.counts().delivered, 0);
    EXPECT_FALSE(subscriber.waitFor([](const QStringList &lines) { return lines.contains("lab/k472 {}"); }, 500));
}

class MqttPublisherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!MosquittoBroker::installed())
            GTEST_SKIP() << "mosquitto is not installed (scripts/setup installs it)";
        ASSERT_TRUE(broker.start());
    }

    // The readings' numbers in the order the subscriber got them, each once: a reading sent again
    // after a lost acknowledgement (QoS 1) comes again and is counted apart.
    static std::vector<int> readingNumbers(const QStringList &lines, int *again = nullptr)
    {
        std::vector<int> numbers;
        int repeated = 0;
        for (const QString &line : lines) {
            if (!line.startsWith("lab/k472 "))
                continue;
            const int n = QJsonDocument::fromJson(line.mid(9).toUtf8()).object().value("n").toInt();
            if (!numbers.empty() && n <= numbers.back())
                ++repeated;
            else
                numbers.push_back(n);
        }
        if (again)
            *again = repeated;
        return numbers;
    }

    static std::vector<int> oneTo(int last)
    {
        std::vector<int> all(std::size_t(last), 0);
        std::iota(all.begin(), all.end(), 1);
        return all;
    }

    static QByteArray reading(int n) { return QStringLiteral("{\"n\":%1}").arg(n).toUtf8(); }

    MosquittoBroker broker;
    QStringList notices;
};

TEST_F(MqttPublisherTest, EveryReadingInOrderWithTheStatusRetained)
{
    MqttSubscriber subscriber(broker.port(), "lab/k472/#");
    ASSERT_TRUE(subscriber.ready(broker.port(), "lab/k472/probe"));
    MqttTarget target = *readMqttTarget(broker.url("lab/k472")).target;
    MqttPublisher publisher(target);
    QObject::connect(&publisher, &MqttPublisher::notice, [this](const QString &text) { notices << text; });
    ASSERT_TRUE(publisher.start());
    publisher.setRetained({{"homeassistant/sensor/k472_0/main/config", "{}"}});
    for (int n = 1; n <= 500; ++n)
        publisher.publish(reading(n));
    ASSERT_TRUE(subscriber.waitFor([](const QStringList &lines) { return readingNumbers(lines).size() >= 500; }, 20000));
    EXPECT_EQ(readingNumbers(subscriber.lines()), oneTo(500));
    EXPECT_TRUE(subscriber.lines().contains("lab/k472/status online"));
    EXPECT_TRUE(waitUntil([&] { return publisher.counts().delivered == 500; }, 10000));
    publisher.finish();
    EXPECT_TRUE(subscriber.waitFor([](const QStringList &lines) { return lines.contains("lab/k472/status offline"); }, 5000));
    EXPECT_EQ(publisher.counts().waiting, 0);

    // The status stays on the broker for those who come later.
    MqttSubscriber later(broker.port(), "lab/k472/status");
    EXPECT_TRUE(later.waitFor([](const QStringList &lines) { return lines.contains("lab/k472/status offline"); }, 5000));
    EXPECT_TRUE(notices.contains(QStringLiteral("MQTT: publishing to %1").arg(target.label()))) << notices.join('\n').toStdString();
}

TEST_F(MqttPublisherTest, ABrokerGoneForAWhileGetsEveryReadingInOrderWhenBack)
{
    MqttSubscriber subscriber(broker.port(), "lab/k472/#");
    ASSERT_TRUE(subscriber.ready(broker.port(), "lab/k472/probe"));
    MqttPublisher publisher(*readMqttTarget(broker.url("lab/k472")).target);
    QObject::connect(&publisher, &MqttPublisher::notice, [this](const QString &text) { notices << text; });
    ASSERT_TRUE(publisher.start());
    ASSERT_TRUE(waitUntil([&] { return publisher.connected(); }, 5000));
    int n = 0;
    const auto publishFor = [&](int ms) {
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            QElapsedTimer call;
            call.start();
            publisher.publish(reading(++n));
            // Never held up by the broker; the bound leaves room for a busy machine's scheduling.
            EXPECT_LT(call.elapsed(), 1000);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(10);
        }
    };
    publishFor(1000);
    // The broker hangs first, so readings are in flight when it goes: they go out again before
    // any later one.
    broker.pause();
    publishFor(1000);
    EXPECT_GT(publisher.counts().waiting, 64);
    broker.stop();
    publishFor(2000);
    EXPECT_TRUE(waitUntil([&] { return !publisher.connected(); }, 5000));
    EXPECT_GT(publisher.counts().waiting, 0);
    ASSERT_TRUE(broker.start());
    publishFor(1000);
    EXPECT_TRUE(subscriber.waitFor([&](const QStringList &lines) { return int(readingNumbers(lines).size()) >= n; }, 30000))
        << "delivered " << publisher.counts().delivered << ", waiting " << publisher.counts().waiting << "; "
        << notices.join('\n').toStdString();
    int again = 0;
    EXPECT_EQ(readingNumbers(subscriber.lines(), &again), oneTo(n));
    std::cout << "[          ] " << n << " readings, " << again << " sent again after the broker's restart\n";
    publisher.finish();
    EXPECT_EQ(publisher.counts().dropped, 0);
    const QString gone = notices.filter("is gone").value(0);
    EXPECT_TRUE(gone.startsWith("MQTT: the broker mqtt://127.0.0.1:")) << notices.join('\n').toStdString();
    EXPECT_FALSE(notices.filter("is there again; ").isEmpty()) << notices.join('\n').toStdString();
}

TEST_F(MqttPublisherTest, ABrokerThatHangsHoldsNothingUpAndGetsEverythingOnceItAnswers)
{
    MqttSubscriber subscriber(broker.port(), "lab/k472/#");
    ASSERT_TRUE(subscriber.ready(broker.port(), "lab/k472/probe"));
    MqttPublisher publisher(*readMqttTarget(broker.url("lab/k472")).target);
    ASSERT_TRUE(publisher.start());
    ASSERT_TRUE(waitUntil([&] { return publisher.connected(); }, 5000));
    broker.pause();
    QElapsedTimer timer;
    timer.start();
    const QByteArray padding(2000, 'x'); // enough to fill the connection's buffers
    for (int n = 1; n <= 3000; ++n)
        publisher.publish(QStringLiteral("{\"n\":%1,\"pad\":\"%2\"}").arg(n).arg(QString::fromLatin1(padding)).toUtf8());
    EXPECT_LT(timer.elapsed(), 2000); // a publish that waited for the broker would wait for ever here
    EXPECT_GT(publisher.counts().waiting, 2900);
    broker.resume();
    ASSERT_TRUE(subscriber.waitFor([](const QStringList &lines) { return readingNumbers(lines).size() >= 3000; }, 30000))
        << readingNumbers(subscriber.lines()).size();
    EXPECT_EQ(readingNumbers(subscriber.lines()), oneTo(3000));
    publisher.finish();
}

TEST_F(MqttPublisherTest, ABrokerNeverThereNeitherBlocksNorHoldsTheEndAndTheQueueStaysBounded)
{
    broker.stop();
    MqttPublisher publisher(*readMqttTarget(broker.url("lab/k472")).target, 100);
    QObject::connect(&publisher, &MqttPublisher::notice, [this](const QString &text) { notices << text; });
    ASSERT_TRUE(publisher.start());
    QElapsedTimer timer;
    timer.start();
    for (int n = 1; n <= 250; ++n)
        publisher.publish(reading(n));
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(publisher.counts().waiting, 100);
    EXPECT_EQ(publisher.counts().dropped, 150);
    EXPECT_TRUE(waitUntil([&] { return !notices.filter("cannot be reached").isEmpty(); }, MqttPublisher::AbsenceToldAfterMs + 3000))
        << notices.join('\n').toStdString();
    EXPECT_TRUE(waitUntil([&] { return !notices.filter("150 of the oldest readings dropped").isEmpty(); }, 3000));
    timer.restart();
    publisher.finish();
    EXPECT_LT(timer.elapsed(), 3000); // never reached: nothing to wait for
    EXPECT_TRUE(notices.contains("MQTT: 100 readings did not reach the broker " + broker.url("lab/k472") + " (0 did)"))
        << notices.join('\n').toStdString();
}
