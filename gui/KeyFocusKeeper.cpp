/*
 * Across a refresh, remembers a focused key that became disabled and where the focus landed, and
 * later returns the focus to it.
 */
#include "gui/KeyFocusKeeper.h"

void KeyFocusKeeper::beforeRefresh(const QWidget *window)
{
    before_ = window->focusWidget();
    if (home_ && before_ != landed_)
        home_ = nullptr; // the user moved the focus
}

void KeyFocusKeeper::afterRefresh(const QWidget *window)
{
    QWidget *now = window->focusWidget();
    if (home_ && home_->isEnabled()) {
        // The focus goes back only if it still sits where it landed; either way the key is then
        // forgotten.
        if (now == landed_)
            home_->setFocus(Qt::OtherFocusReason);
        home_ = nullptr;
        return;
    }
    if (!home_ && before_ && before_ != now && !before_->isEnabled())
        home_ = before_;
    if (home_)
        landed_ = now;
}
