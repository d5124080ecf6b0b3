#pragma once

#include "acquisition/UpdateThread.h"
#include "gui/ControlForm.h"
#include "logging/LogBook.h"
#include "sim/Simulator.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// A running simulator on loopback TCP and on a pseudo-terminal reachable at dir/ttyK472,
// its main display reading a steady 1.5.
inline std::unique_ptr<Simulator> startSimulator(const QTemporaryDir &dir)
{
    Simulator::Options options;
    options.pty = true;
    options.ptyLink = dir.filePath("ttyK472");
    auto sim = std::make_unique<Simulator>(options);
    if (!sim->start())
        return nullptr;
    sim->meter().setMainSource(ReadingSource::steady(1.5));
    return sim;
}

// A main window with its own settings file in dir, on a 1920 x 1080 screen, keeping its log in book
// and talking to its link thread through link (its own when they are not given).
inline std::unique_ptr<TControlForm> makeControlForm(const QTemporaryDir &dir, LogBook *book = nullptr,
                                                     std::shared_ptr<HandOver> link = nullptr)
{
    ControlFormOptions options{dir.filePath("K472_settings.xml"), false, QSize(1920, 1080)};
    options.logBook = book;
    options.handOver = std::move(link);
    return std::make_unique<TControlForm>(options);
}

// Changes the window's connection settings as the settings dialog does.
inline void changeLink(TControlForm &form, const std::function<void(ConnectionSettings &)> &change)
{
    ConnectionSettings settings = form.connectionSettings();
    change(settings);
    form.applyConnectionSettings(settings);
}

// Points the window at the simulator: its pseudo-terminal (serial) or its loopback TCP port.
inline void useSimulatorLink(TControlForm &form, const Simulator &sim, bool serial)
{
    ConnectionSettings link = form.connectionSettings();
    if (serial) {
        link.ConnectionKind = Serial;
        link.strCOMPort = sim.ptyPath();
    } else {
        link.ConnectionKind = Network;
        link.strTCPHost = "127.0.0.1";
        link.iTCPPort = sim.tcpPort();
    }
    form.applyConnectionSettings(link);
}

// The window's link thread, while there is one.
inline bool linkThreadRunning(const TControlForm &form)
{
    return form.findChild<UpdateThread *>() != nullptr;
}

// A fixture with a main window, its log book, its hand-over to the link thread and the simulator it
// is to reach, in a folder of their own.
template <typename Base = ::testing::Test>
class FormWithSimulator : public Base {
protected:
    QTemporaryDir dir;
    std::unique_ptr<Simulator> sim;
    LogBook book;
    std::shared_ptr<HandOver> link = std::make_shared<HandOver>();
    std::unique_ptr<TControlForm> form;

    void SetUp() override
    {
        sim = startSimulator(dir);
        ASSERT_TRUE(sim);
        form = makeControlForm(dir, &book, link);
    }
};
