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

    // The hint shows in the status line and as a tooltip, and names the key for assistive tools.
    void setHint(const QString &hint);
    QString hint() const { return toolTip(); }

    // Keys take the pointer (hand cursor); marks let clicks through to what lies below.
    void setClickable(bool clickable);

signals:
    void clicked();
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

private:
    Kind kind_;
    quint32 fill_ = 0;
    quint32 stroke_ = 0xFF000000;
    qreal thickness_ = 1;
    bool pressed_ = false;
};
