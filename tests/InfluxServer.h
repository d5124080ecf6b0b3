#pragma once

// A real InfluxDB (1.x, influxd) for the tests, started by the test with a configuration of its own:
// its data in a temporary folder, its HTTP API on a free 127.0.0.1 port, nothing else listening.

#include "MosquittoBroker.h" // freeLoopbackPort, loopbackPortOpen

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

class InfluxServer {
public:
    InfluxServer() : port_(freeLoopbackPort())
    {
        QFile config(dir_.filePath("influxd.conf"));
        if (!config.open(QIODevice::WriteOnly))
            return;
        config.write(QStringLiteral("reporting-disabled = true\nbind-address = \"127.0.0.1:%1\"\n[meta]\n  dir = \"%2/meta\"\n"
                                    "[data]\n  dir = \"%2/data\"\n  wal-dir = \"%2/wal\"\n  query-log-enabled = false\n"
                                    "[http]\n  bind-address = \"127.0.0.1:%3\"\n  log-enabled = false\n[monitor]\n  store-enabled = false\n"
                                    "[continuous_queries]\n  enabled = false\n")
                         .arg(freeLoopbackPort())
                         .arg(dir_.path())
                         .arg(port_)
                         .toLocal8Bit());
    }
    ~InfluxServer()
    {
        process_.kill();
        process_.waitForFinished();
    }
    InfluxServer(const InfluxServer &) = delete;
    InfluxServer &operator=(const InfluxServer &) = delete;

    static bool installed() { return !QStandardPaths::findExecutable("influxd").isEmpty(); }

    // Starts it, waits until it answers and makes the database.
    bool start(const QString &database)
    {
        process_.start(QStandardPaths::findExecutable("influxd"), {"-config", dir_.filePath("influxd.conf")});
        if (!process_.waitForStarted())
            return false;
        const QDeadlineTimer deadline(20000);
        while (!loopbackPortOpen(port_)) {
            if (deadline.hasExpired() || process_.state() != QProcess::Running)
                return false;
            QThread::msleep(50);
        }
        return post("/query", {{"q", "CREATE DATABASE " + database}}, {}).first == 200;
    }

    // Writes lines of the line protocol with nanosecond times: the status and InfluxDB's answer.
    std::pair<int, QByteArray> write(const QString &database, const QByteArray &lines)
    {
        return post("/write", {{"db", database}, {"precision", "ns"}}, lines);
    }

    // The rows of a query's first series, each a list of its columns' values; times in milliseconds.
    QJsonArray query(const QString &database, const QString &statement, QStringList *columns = nullptr)
    {
        const QByteArray answer = post("/query", {{"db", database}, {"epoch", "ms"}, {"q", statement}}, {}).second;
        const QJsonObject series = QJsonDocument::fromJson(answer)["results"][0]["series"][0].toObject();
        if (columns)
            for (const QJsonValue &c : series["columns"].toArray())
                *columns << c.toString();
        return series["values"].toArray();
    }

private:
    std::pair<int, QByteArray> post(const QString &path, const QList<std::pair<QString, QString>> &parameters, const QByteArray &body)
    {
        QUrl url(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
        QUrlQuery query;
        for (const auto &[name, value] : parameters)
            query.addQueryItem(name, QString::fromUtf8(QUrl::toPercentEncoding(value)));
        url.setQuery(query);
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain");
        QNetworkReply *reply = network_.post(request, body);
        QEventLoop wait;
        QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
        wait.exec();
        const std::pair<int, QByteArray> answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
        reply->deleteLater();
        return answer;
    }

    QTemporaryDir dir_;
    quint16 port_;
    QProcess process_;
    QNetworkAccessManager network_;
};
