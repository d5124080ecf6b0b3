#pragma once

// The parts of the program's windows as tests reach them: by their object names.

#include "gui/ControlForm.h"
#include "gui/LoggerSettingsForm.h"
#include "gui/PanelShape.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QObject>
#include <gtest/gtest.h>

// The child of window with that object name and type; a failure when there is none.
template <class T>
T *part(const QObject &window, const char *name)
{
    T *found = window.findChild<T *>(QLatin1String(name));
    EXPECT_TRUE(found) << "no " << name << " in " << window.objectName().toStdString();
    return found;
}

inline QAction *action(const QObject &window, const char *name)
{
    return part<QAction>(window, name);
}

inline QLabel *label(const QObject &window, const char *name)
{
    return part<QLabel>(window, name);
}

inline PanelShape *shape(const QObject &window, const char *name)
{
    return part<PanelShape>(window, name);
}

// The main window's status line.
inline QString statusText(const QObject &window)
{
    return label(window, "Status")->text();
}

// Whether a lamp of the panel is lit, as its accessible name says ("Vdc LED lit").
inline bool lampLit(const QObject &window, const char *name)
{
    return shape(window, name)->accessibleName().endsWith(QLatin1String(" lit"));
}

// The panel shows a main reading in these units: it was parsed, and its units are locked.
inline bool showsReadingIn(const QObject &window, const QString &units)
{
    return label(window, "CurrentReading")->text() != QLatin1String("--") && label(window, "UnitsLabel")->text() == units;
}

// Sets the logging interval as the user does, in the logger settings dialog attached to the window.
inline void setLogInterval(TControlForm &form, const TLoggerSettingsForm &dialog, const QString &seconds)
{
    form.LogSettingsActionExecute();
    part<QLineEdit>(dialog, "LoggerIntervalEdit")->setText(seconds);
    part<QPushButton>(dialog, "OKButton")->click();
}

// The program's top-level window of that type (the statistics window has no parent).
template <class T>
T *topLevelWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (T *found = qobject_cast<T *>(window))
            return found;
    ADD_FAILURE() << "no such window";
    return nullptr;
}
