#pragma once

#include <QTimer>
#include <QWidget>
#include <optional>
#include <utility>

class LogBook;
class QGridLayout;
class QLabel;

// Statistics of the log, live: the whole log, and the range the graph shows, over the log's
// points; below them the runs that made the log. Updates a few times a second while shown, and only when the log book announced a change
// or the range changed.
class TLogStatisticsForm : public QWidget {
    Q_OBJECT
public:
    explicit TLogStatisticsForm(const LogBook &book);

    static constexpr int RefreshMs = 250;
    static constexpr int LineCount = 4; // whole log: main, 2nd; graph view: main, 2nd

    // The time range in view in the graph, seconds.
    void setVisibleRange(double lower, double upper);
    // Recomputes now.
    void refresh();
    // The text shown in a line (0 to LineCount - 1) and column (see StatisticsHeadings).
    QString text(int line, int column) const;
    QString viewCaption() const;
    // The runs, one line each.
    QString runList() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refreshIfChanged();

    const LogBook &book_;
    QGridLayout *grid_;
    QLabel *viewCaption_;
    QLabel *runs_;
    QTimer timer_;
    std::optional<std::pair<double, double>> range_;
    bool logChanged_ = false;
    std::optional<std::pair<double, double>> shownRange_; // the range the figures are of
};
