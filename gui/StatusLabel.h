#pragma once

#include <QLabel>

// The status line: one line of plain text. A text wider than the label is shown elided in the middle,
// so the start and the end of a long message (a port's by-id name, a connection error) stay readable;
// its tooltip then shows the whole text. text() and the accessible name keep the whole text.
class StatusLabel : public QLabel {
    Q_OBJECT
public:
    explicit StatusLabel(QWidget *parent);

    // The text as it is drawn: text(), elided in the middle when it does not fit.
    QString shownText() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
