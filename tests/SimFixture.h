#pragma once

#include "gui/ControlForm.h"
#include "sim/Simulator.h"

#include <QTemporaryDir>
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

// A main window with its own settings file in dir, on a 1920 x 1080 screen.
inline std::unique_ptr<TControlForm> makeControlForm(const QTemporaryDir &dir)
{
    return std::make_unique<TControlForm>(ControlFormOptions{dir.filePath("K472_settings.xml"), false, QSize(1920, 1080)});
}

// Points the window at the simulator: its pseudo-terminal (serial) or its loopback TCP port.
inline void useSimulatorLink(TControlForm &form, const Simulator &sim, bool serial)
{
    if (serial) {
        form.Connection.ConnectionKind = Serial;
        form.Connection.strCOMPort = sim.ptyPath();
    } else {
        form.Connection.ConnectionKind = Network;
        form.Connection.strTCPHost = "127.0.0.1";
        form.Connection.iTCPPort = sim.tcpPort();
    }
}

// A fixture with a main window and the simulator it is to reach, in a folder of their own.
template <typename Base = ::testing::Test>
class FormWithSimulator : public Base {
protected:
    QTemporaryDir dir;
    std::unique_ptr<Simulator> sim;
    std::unique_ptr<TControlForm> form;

    void SetUp() override
    {
        sim = startSimulator(dir);
        ASSERT_TRUE(sim);
        form = makeControlForm(dir);
    }
};
