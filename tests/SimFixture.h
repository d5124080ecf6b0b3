#pragma once

#include "acquisition/UpdateThread.h"
#include "SimProcess.h"
#include "gui/ControlForm.h"
#include "gui/GraphForm.h"
#include "gui/LoggerForm.h"
#include "gui/LoggerSettingsForm.h"
#include "logging/LogBook.h"
#include "sim/Simulator.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// A simulator's options: loopback TCP and a pseudo-terminal reachable at dir/ttyK472.
inline Simulator::Options ptyLinkOptions(const QTemporaryDir &dir)
{
    Simulator::Options options;
    options.pty = true;
    options.ptyLink = dir.filePath("ttyK472");
    return options;
}

// A running simulator on loopback TCP and on a pseudo-terminal reachable at dir/ttyK472,
// its main display reading a steady 1.5.
inline std::unique_ptr<Simulator> startSimulator(const QTemporaryDir &dir)
{
    auto sim = std::make_unique<Simulator>(ptyLinkOptions(dir));
    if (!sim->start())
        return nullptr;
    sim->meter().setMainSource(ReadingSource::steady(1.5));
    return sim;
}

// Changes the window's connection settings as the settings dialog does.
inline void changeLink(TControlForm &form, const std::function<void(ConnectionSettings &)> &change)
{
    ConnectionSettings settings = form.connectionSettings();
    change(settings);
    form.applyConnectionSettings(settings);
}

// The window's link thread, while there is one.
inline bool linkThreadRunning(const TControlForm &form)
{
    return form.findChild<UpdateThread *>() != nullptr;
}

// A fixture with a main window, its log book, its hand-over to the link thread and the simulator it
// is to reach, in a folder of their own. A test changes simulatorOptions, simulatorProgram or formOptions
// in its constructor; SetUp starts the simulator and makes the window; the steps below do the rest.
template <typename Base = ::testing::Test>
class FormWithSimulator : public Base {
protected:
    QTemporaryDir dir;
    // The simulator in this process: loopback TCP and a pseudo-terminal reachable at ptyLink().
    Simulator::Options simulatorOptions = ptyLinkOptions(dir);
    // When set, the built k472-sim program instead (a simulator that can be killed): its path, then its
    // arguments; the fixture adds the pseudo-terminal's link.
    QStringList simulatorProgram;
    ControlFormOptions formOptions{dir.filePath("K472_settings.xml"), false, QSize(1920, 1080)};

    std::unique_ptr<Simulator> sim;
    std::unique_ptr<SimProcess> simProcess;
    LogBook book;
    std::shared_ptr<HandOver> link = std::make_shared<HandOver>();
    std::unique_ptr<TControlForm> form;
    // The log windows, once attachLogWindows() has made them.
    std::unique_ptr<TLoggerForm> table;
    std::unique_ptr<TGraphForm> graph;
    TLoggerSettingsForm loggerSettings;

    // The simulator started, its main display reading a steady 1.5 (in this process), and the window made.
    void SetUp() override
    {
        if (simulatorProgram.isEmpty()) {
            sim = std::make_unique<Simulator>(simulatorOptions);
            ASSERT_TRUE(sim->start());
            sim->meter().setMainSource(ReadingSource::steady(1.5));
        } else {
            simProcess = std::make_unique<SimProcess>(simulatorProgram.first(),
                                                      simulatorProgram.mid(1) + QStringList{QStringLiteral("--pty-link"), ptyLink()});
            ASSERT_TRUE(simProcess->running());
        }
        formOptions.logBook = &book;
        formOptions.handOver = link;
        form = std::make_unique<TControlForm>(formOptions);
    }

    // The window goes first: it ends its link thread and leaves the windows it was given.
    void TearDown() override
    {
        form.reset();
        graph.reset();
        table.reset();
    }

    QString ptyLink() const { return dir.filePath(QStringLiteral("ttyK472")); }
    quint16 tcpPort() const { return sim ? sim->tcpPort() : simProcess->tcpPort(); }

    // The log table, the graph and the logger settings, attached to the window.
    void attachLogWindows()
    {
        table = std::make_unique<TLoggerForm>(form->loggerPlace());
        graph = std::make_unique<TGraphForm>(form->graphPlace());
        form->attachWindows(nullptr, table.get(), graph.get(), &loggerSettings);
    }

    // Points the window at the simulator: its pseudo-terminal (serial) or its loopback TCP port.
    void useSimulator(bool serial)
    {
        changeLink(*form, [&](ConnectionSettings &c) {
            if (serial) {
                c.ConnectionKind = Serial;
                c.strCOMPort = ptyLink();
            } else {
                c.ConnectionKind = Network;
                c.strTCPHost = QStringLiteral("127.0.0.1");
                c.iTCPPort = tcpPort();
            }
        });
    }

    // Connects to the simulator that way and waits until the window is connected.
    void connectToSimulator(bool serial, int ms = 5000)
    {
        useSimulator(serial);
        form->Connect();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->connectionState() == Connected; }, ms));
    }
};
