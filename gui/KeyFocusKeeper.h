#pragma once

#include <QPointer>
#include <QWidget>

// Keeps the keyboard focus with a key that a refresh disables while it has it (the power key while
// connecting, a function key while logging): Qt moves the focus on to the next key, and the focus
// comes back once the key is available again, unless the user has moved it meanwhile.
class KeyFocusKeeper {
public:
    // Around every refresh that may disable or enable keys.
    void beforeRefresh(const QWidget *window);
    void afterRefresh(const QWidget *window);

private:
    QPointer<QWidget> before_; // the focus as the refresh began
    QPointer<QWidget> home_;   // the key the focus was taken from
    QPointer<QWidget> landed_; // where the focus went instead
};
