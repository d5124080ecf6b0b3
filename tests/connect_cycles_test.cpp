// A hundred connection attempts that fail, in the ways a bench sees them, leave no thread and no
// open file behind: every attempt's link thread, socket and serial port go with it.
#include "FormParts.h"
#include "ProcessResources.h"
#include "SimFixture.h"
#include "sim/Simulator.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ConnectCycles : public FormWithSimulator<> {
protected:
    // One attempt that fails: it ends disconnected with its link thread gone, and says why.
    void failOnce(int kind)
    {
        const bool serial = kind == SerialDrops;
        useSimulator(serial);
        switch (kind) {
        case Refused:
            sim->refuseConnections(true);
            break;
        case Drops:
            // The identification query goes unanswered and the connection closes.
            sim->faults().silence(1);
            sim->faults().closeAfter(1);
            break;
        case Rejected:
            sim->meter().setSettings({QStringLiteral("ACME, DMM 1"), 0, 0});
            break;
        case SerialDrops:
            sim->faults().silence(1);
            break;
        }
        sim->clearTrace();
        form->Connect();
        if (kind == SerialDrops) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return sim->trace().lines().contains("*idn?"); }, 5000));
            sim->vanishSerial();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->connectionState() == Disconnected && !linkThreadRunning(*form); }, 10000))
            << "kind " << kind;
        EXPECT_TRUE(statusText(*form).startsWith(expectedStatus[kind])) << "kind " << kind << ": " << statusText(*form).toStdString();

        sim->refuseConnections(false);
        sim->meter().setSettings({});
        if (kind == SerialDrops) {
            ASSERT_TRUE(sim->restoreSerial());
        }
    }

    enum Kind { Refused, Drops, Rejected, SerialDrops, KindCount };
    const QString expectedStatus[KindCount] = {
        QStringLiteral("Connection failed: "),
        QStringLiteral("The device didn't respond to a request for ID"),
        QStringLiteral("Supported device not found. ACME, DMM 1"),
        QStringLiteral("Connection failed: Couldn't find or configure "),
    };
};

} // namespace

TEST_F(ConnectCycles, AHundredFailedAttemptsLeaveNoThreadOrOpenFile)
{
    // Qt starts some threads and opens some files the first time they are needed: the baseline is
    // taken once each kind of attempt has run.
    for (int kind = 0; kind < KindCount; ++kind)
        ASSERT_NO_FATAL_FAILURE(failOnce(kind));
    const qsizetype threads = threadCount();
    const QStringList files = openFiles();

    for (int cycle = 0; cycle < 100; ++cycle)
        ASSERT_NO_FATAL_FAILURE(failOnce(cycle % KindCount)) << "cycle " << cycle;

    // A pool thread may end meanwhile; nothing may be added.
    EXPECT_TRUE(QTest::qWaitFor([&] { return threadCount() <= threads; }, 5000)) << threadCount() << " threads, " << threads << " before";
    EXPECT_TRUE(QTest::qWaitFor([&] { return openFiles().size() <= files.size(); }, 5000)) << "before:\n"
                                                                                           << files.join('\n').toStdString() << "\nafter:\n"
                                                                                           << openFiles().join('\n').toStdString();
}
