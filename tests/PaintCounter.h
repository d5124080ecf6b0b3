/*
 * Tallies paint events per widget: watch() makes this object the widget's event filter,
 * eventFilter() bumps that widget's count on each paint, and operator[] and total() read the
 * tallies.
 */
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <map>

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    void watch(QWidget *w) { w->installEventFilter(this); }
    int operator[](QWidget *w) const
    {
        const auto it = paints_.find(w);
        return it == paints_.end() ? 0 : it->second;
    }
    int total() const
    {
        int sum = 0;
        for (const auto &[widget, paints] : paints_)
            sum += paints;
        return sum;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints_[watched];
        // Returning false passes the paint on, so the widget still draws.
        return false;
    }

private:
    std::map<QObject *, int> paints_;
};
