/*
 * Shows statistics of the log book's main and 2nd readings, for the whole log and for the graph's
 * visible time range, plus a list of runs, in a grid of labels. The log book's announcements only
 * set a flag. A timer, running only while the window is shown, calls refreshIfChanged, which
 * rebuilds every label when the log changed, the view range moved or a run is in progress.
 * setVisibleRange just stores the range, so the view lines catch up on the next tick.
 */
#include "gui/LogStatisticsForm.h"

#include "gui/CloseKeys.h"
#include "gui/WindowPlacement.h"
#include "logging/LogBook.h"
#include "logging/LogStatistics.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {
// Grid rows: headings, whole log caption, two lines, view caption, two lines.
int gridRow(int line)
{
    return line < 2 ? line + 2 : line + 3;
}
} // namespace

TLogStatisticsForm::TLogStatisticsForm(const LogBook &book)
    : book_(book), grid_(new QGridLayout(this)), viewCaption_(new QLabel(this)), runs_(new QLabel(this))
{
    setObjectName(QStringLiteral("LogStatisticsForm"));
    setWindowTitle(QStringLiteral("Log statistics"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Closing this window alone never quits the application.
    setAttribute(Qt::WA_QuitOnClose, false);

    grid_->setHorizontalSpacing(14);
    for (int c = 0; c < StatisticsHeadings.size(); ++c) {
        auto *heading = new QLabel(QStringLiteral("<b>%1</b>").arg(StatisticsHeadings[c]), this);
        heading->setAlignment(c == 0 ? Qt::AlignLeft : Qt::AlignRight);
        grid_->addWidget(heading, 0, c);
    }
    grid_->addWidget(new QLabel(QStringLiteral("<i>Whole log</i>"), this), 1, 0, 1, int(StatisticsHeadings.size()));
    grid_->addWidget(viewCaption_, 4, 0, 1, int(StatisticsHeadings.size()));
    for (int line = 0; line < LineCount; ++line) {
        for (int c = 0; c < StatisticsHeadings.size(); ++c) {
            auto *label = new QLabel(this);
            label->setAlignment(c == 0 ? Qt::AlignLeft : Qt::AlignRight);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            label->setTextFormat(Qt::PlainText); // units come from the meter or a file
            grid_->addWidget(label, gridRow(line), c);
        }
    }

    runs_->setObjectName(QStringLiteral("RunList"));
    runs_->setTextFormat(Qt::PlainText);
    runs_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The runs caption and list come right below the last statistics line, then the Close button
    // in the last column.
    grid_->addWidget(new QLabel(QStringLiteral("<i>Runs</i>"), this), gridRow(LineCount - 1) + 1, 0, 1, int(StatisticsHeadings.size()));
    grid_->addWidget(runs_, gridRow(LineCount - 1) + 2, 0, 1, int(StatisticsHeadings.size()));

    auto *closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("CloseButton"));
    closeButton->setAutoDefault(true);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    grid_->addWidget(closeButton, gridRow(LineCount - 1) + 3, int(StatisticsHeadings.size()) - 1);
    addCloseKeys(this);
    keepOnScreen(this);

    timer_.setInterval(RefreshMs);
    connect(&timer_, &QTimer::timeout, this, &TLogStatisticsForm::refreshIfChanged);
    // Each announcement only marks the log as changed; the work waits for the next timer tick, so
    // a burst of appended rows costs one refresh.
    for (const auto announcement : {&LogBook::rowsAppended, &LogBook::logReplaced, &LogBook::headersChanged, &LogBook::runEnded})
        connect(&book, announcement, this, [this] { logChanged_ = true; });
    // Fills the labels once at construction, before the window is ever shown.
    refresh();
}

void TLogStatisticsForm::setVisibleRange(double lower, double upper)
{
    range_ = std::pair(lower, upper);
}

QString TLogStatisticsForm::text(int line, int column) const
{
    // Reads back a cell, with line numbered as gridRow expects.
    const auto *label = qobject_cast<QLabel *>(grid_->itemAtPosition(gridRow(line), column)->widget());
    return label->text();
}

QString TLogStatisticsForm::viewCaption() const
{
    return viewCaption_->text();
}

QString TLogStatisticsForm::runList() const
{
    return runs_->text();
}

void TLogStatisticsForm::refreshIfChanged()
{
    // A run in progress grows longer with every refresh.
    if (logChanged_ || range_ != shownRange_ || book_.running())
        refresh();
}

void TLogStatisticsForm::refresh()
{
    logChanged_ = false;
    // Records the range now shown, so refreshIfChanged can tell when setVisibleRange brings a
    // different one.
    shownRange_ = range_;

    const int columns[2] = {LogStore::Data1Column, LogStore::Data2Column};
    const QString names[2] = {QStringLiteral("Main"), QStringLiteral("2nd")};
    const PointKey key = book_.points().key;
    QStringList lines[LineCount];
    for (int i = 0; i < 2; ++i) {
        const QString units = book_.store().header(columns[i]);
        const PointSeries &points = book_.points().series(columns[i]);
        lines[i] = statisticsLine(names[i], units, points.summary(), key);
        // With no view range received yet, the view lines are built from an empty summary.
        lines[2 + i] = statisticsLine(names[i], units, range_ ? points.summary(range_->first, range_->second) : LogSummary{}, key);
    }
    viewCaption_->setText(range_ ? QStringLiteral("<i>Graph view: %1</i>").arg(keySpanText(range_->first, range_->second, key))
                                 : QStringLiteral("<i>Graph view: not shown yet</i>"));
    const QStringList runs = runLines(book_.runs());
    runs_->setText(runs.isEmpty() ? QStringLiteral("No run since the log was last cleared, read or downloaded")
                                  : runs.join(QLatin1Char('\n')));
    // Only as many cells as a line has texts are set; any further cells keep their earlier text.
    for (int line = 0; line < LineCount; ++line)
        for (int c = 0; c < lines[line].size(); ++c)
            qobject_cast<QLabel *>(grid_->itemAtPosition(gridRow(line), c)->widget())->setText(lines[line][c]);
}

void TLogStatisticsForm::showEvent(QShowEvent *event)
{
    // The timer is stopped while the window is hidden, so the labels are brought up to date at
    // once rather than at the first tick.
    refresh();
    timer_.start();
    QWidget::showEvent(event);
}

void TLogStatisticsForm::hideEvent(QHideEvent *event)
{
    timer_.stop();
    QWidget::hideEvent(event);
}
