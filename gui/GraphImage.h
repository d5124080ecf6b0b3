#pragma once

#include <QSize>
#include <QString>
#include <optional>

class QCustomPlot;
class QIODevice;

// Pictures of the graph: PNG or PDF, chosen by the file name's extension.
enum class GraphImageFormat { Png, Pdf };
std::optional<GraphImageFormat> graphImageFormat(const QString &fileName);

// Writes the chart at the given size to device; "" on success, else why it failed.
QString writeGraphImage(QCustomPlot *plot, QSize size, GraphImageFormat format, QIODevice *device);

// Writes the picture to fileName through a temporary file that replaces it only when complete:
// a failed write leaves the folder as it was. "" on success, else why it failed.
QString saveGraphImage(QCustomPlot *plot, QSize size, const QString &fileName);
