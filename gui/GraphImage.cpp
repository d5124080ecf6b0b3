/*
 * Saves the chart as a PNG or PDF picture. saveGraphImage picks the format from the extension and
 * writes through a QSaveFile by way of writeGraphImage, which renders either a pixmap or a
 * one-page vector PDF. A scoped guard hides the legend's tick boxes for the whole render and
 * restores them on every return path, early failures included. Error text travels back up the
 * chain, and on failure the temporary file is dropped.
 */
#include "gui/GraphImage.h"

#include "gui/CheckLegendItem.h"

#include <QFileInfo>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <qcustomplot.h>

namespace {

// The legend's tick boxes are for the window: a picture shows the entries without them.
class TickBoxesHidden {
public:
    explicit TickBoxesHidden(QCustomPlot *plot) : plot_(plot) { show(false); }
    ~TickBoxesHidden()
    {
        show(true);
        // Queued, so the restored boxes are repainted at the next event-loop pass rather than in
        // the middle of the export.
        plot_->replot(QCustomPlot::rpQueuedReplot);
    }
    TickBoxesHidden(const TickBoxesHidden &) = delete;
    TickBoxesHidden &operator=(const TickBoxesHidden &) = delete;

private:
    void show(bool shown)
    {
        // Legend items that are not a CheckLegendItem have no box and are skipped.
        for (int i = 0; i < plot_->legend->itemCount(); ++i)
            if (auto *item = qobject_cast<CheckLegendItem *>(plot_->legend->item(i)))
                item->setTickBoxShown(shown);
    }

    QCustomPlot *plot_;
};

} // namespace

std::optional<GraphImageFormat> graphImageFormat(const QString &fileName)
{
    // Lower-cased, so "Chart.PNG" counts as PNG; a name without an extension gives an empty suffix
    // and so nullopt.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return GraphImageFormat::Png;
    if (suffix == QLatin1String("pdf"))
        return GraphImageFormat::Pdf;
    return std::nullopt;
}

QString writeGraphImage(QCustomPlot *plot, QSize size, GraphImageFormat format, QIODevice *device)
{
    const TickBoxesHidden forThePicture(plot);
    if (format == GraphImageFormat::Png) {
        if (!plot->toPixmap(size.width(), size.height()).save(device, "PNG"))
            return device->errorString().isEmpty() ? QStringLiteral("the picture could not be written") : device->errorString();
        return {};
    }
    // One page of the chart's size; text keeps the size it has on the screen.
    const int dpi = plot->logicalDpiX();
    QPdfWriter writer(device);
    writer.setCreator(QStringLiteral("K472-PC Link"));
    writer.setResolution(dpi);
    // The page is given in points: 960x600 pixels at 96 dpi gives 720x450 points (960 * 72 / 96 =
    // 720), so each chart pixel is one device pixel at the writer's resolution.
    writer.setPageSize(QPageSize(QSizeF(size) * 72.0 / dpi, QPageSize::Point));
    writer.setPageMargins(QMarginsF());
    QCPPainter painter(&writer);
    if (!painter.isActive())
        return QStringLiteral("the PDF could not be started");
    painter.setMode(QCPPainter::pmVectorized);
    plot->toPainter(&painter, size.width(), size.height());
    painter.end();
    return {};
}

QString saveGraphImage(QCustomPlot *plot, QSize size, const QString &fileName)
{
    const std::optional<GraphImageFormat> format = graphImageFormat(fileName);
    if (!format)
        return QStringLiteral("the file name must end in .png or .pdf");
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (const QString error = writeGraphImage(plot, size, *format, &file); !error.isEmpty()) {
        // Drops the temporary file, so the existing file of that name stays as it was.
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}
