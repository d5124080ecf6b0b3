#pragma once

#include <QWidget>

// A shape laid over the panel picture: a key (rectangle or ellipse), a lamp or a line mark.
class PanelShape : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Rectangle, Ellipse, LineLeft, LineRight };

    PanelShape(Kind kind, const QString &name, const QRect &bounds, QWidget *parent);

    quint32 fill() const { return fill_; }
    void setFill(quint32 argb);
    quint32 stroke() const { return stroke_; }
    void setStroke(quint32 argb, qreal thickness);

    // The hint shows in the status line and as a tooltip, and describes the key to assistive tools.
    void setHint(const QString &hint);
    QString hint() const { return toolTip(); }
    // The key's legend on the panel: its name for assistive tools.
    void setLegend(const QString &legend) { setAccessibleName(legend); }

    // Keys take the pointer (hand cursor) and the keyboard focus; marks let clicks through to what
    // lies below.
    void setClickable(bool clickable);
    // Presses the key as a click does; a disabled key does nothing.
    void press();

signals:
    void clicked();
    void enabledChanged(bool enabled);
    void doubleClicked();
    void entered();
    void left();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Kind kind_;
    quint32 fill_ = 0;
    quint32 stroke_ = 0xFF000000;
    qreal thickness_ = 1;
    bool pressed_ = false;
};
