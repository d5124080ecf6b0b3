#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QTemporaryFile>

// The screens the offscreen platform gives a test program, in device pixels: written to a
// configuration file that must outlive the application's start. Returns the platform to ask for,
// or an empty text when the file cannot be written.
inline QByteArray offscreenPlatformWithScreens(QTemporaryFile &config, const QList<QRect> &screens)
{
    QJsonArray list;
    int n = 0;
    for (const QRect &screen : screens)
        list.append(QJsonObject{{"name", QStringLiteral("Screen%1").arg(++n)},
                                {"x", screen.x()},
                                {"y", screen.y()},
                                {"width", screen.width()},
                                {"height", screen.height()},
                                {"logicalDpi", 96},
                                {"dpr", 1}});
    const QByteArray json = QJsonDocument(QJsonObject{{"screens", list}}).toJson();
    if (!config.open() || config.write(json) != json.size() || !config.flush())
        return {};
    return "offscreen:configfile=" + QFile::encodeName(config.fileName());
}
