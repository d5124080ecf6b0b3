#include "FormParts.h"
#include "QtPrinters.h"
#include "logging/LogBook.h"
#include "logging/LogTableModel.h"
#include "logging/LogViewUpdater.h"
#include "gui/LoggerForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class LogTableTest : public ::testing::Test {
protected:
    LogBook book;
    LogTableModel model{book.store()};
    LogViewUpdater updater{book, model};

    void append(int n)
    {
        for (int i = 0; i < n; ++i) {
            const qsizetype id = book.count() + 1;
            book.append({LogCell::number(double(id)), LogCell::number(double(id) * 0.25), LogCell::number(1.5 + i),
                         i % 2 == 0 ? LogCell::number(50) : LogCell::dashes()});
        }
    }

    // The table has taken the last batch.
    bool caughtUp()
    {
        return QTest::qWaitFor([&] { return !model.behind(); }, 2000);
    }
};

} // namespace

TEST_F(LogTableTest, ShowsTheStoreReadOnly)
{
    book.startRun("Vdc", "Hz");
    append(2);
    ASSERT_TRUE(caughtUp());
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "ID");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Time Stamp");
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "Vdc");
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), "Hz");
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "2");
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), "2.5");
    EXPECT_EQ(model.data(model.index(1, 3)).toString(), "--");
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 0), "9"));
}

TEST_F(LogTableTest, RowsArriveInBatchesAtMostEveryInterval)
{
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy updated(&updater, &LogViewUpdater::updated);
    // From the first row on: appending takes time of its own (more under the sanitizers).
    QElapsedTimer clock;
    clock.start();
    append(300);
    EXPECT_EQ(model.rowCount(), 0); // not before the batch
    EXPECT_TRUE(model.behind());
    ASSERT_TRUE(QTest::qWaitFor([&] { return inserted.count() == 1; }, 2000));
    EXPECT_GE(clock.elapsed(), LogViewUpdater::IntervalMs - 5);
    EXPECT_EQ(inserted.first().at(1).toInt(), 0);
    EXPECT_EQ(inserted.first().at(2).toInt(), 299); // one insertion for the batch
    EXPECT_EQ(model.rowCount(), 300);
    EXPECT_EQ(updated.count(), 1);

    append(5);
    append(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return inserted.count() == 2; }, 2000));
    EXPECT_EQ(inserted.last().at(1).toInt(), 300);
    EXPECT_EQ(inserted.last().at(2).toInt(), 309);
    QTest::qWait(3 * LogViewUpdater::IntervalMs);
    EXPECT_EQ(inserted.count(), 2); // nothing new, no batch
}

TEST_F(LogTableTest, ClearAndReplaceResetAtOnce)
{
    append(10);
    ASSERT_TRUE(caughtUp());
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
    book.clear();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 0);

    LogStore prepared;
    prepared.setUnitHeaders("Values", "Units");
    prepared.appendRow({LogCell::fromText("1"), LogCell::dashes(), LogCell::fromText("+1.0E+00"), LogCell::fromText("VDC")});
    book.replace(std::move(prepared), LogPoints(), GraphTitles());
    EXPECT_EQ(reset.count(), 2);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(headers.count(), 1);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "Values");
}

namespace {

class LoggerFormTest : public LogTableTest {
protected:
    TLoggerForm form{WindowPlace{100, 100, 440, 235, false}};

    void SetUp() override
    {
        form.setModel(&model);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    int topRow() const { return part<QTableView>(form, "LogGrid")->rowAt(0); }
    bool lastRowInView() const
    {
        const int bottom = part<QTableView>(form, "LogGrid")->rowAt(part<QTableView>(form, "LogGrid")->viewport()->height() - 1);
        return bottom < 0 || bottom == model.rowCount() - 1;
    }
};

} // namespace

TEST_F(LoggerFormTest, LayoutOfTheTable)
{
    EXPECT_EQ(form.windowTitle(), "Logger");
    EXPECT_EQ(form.size(), QSize(440, 235));
    EXPECT_FALSE(form.testAttribute(Qt::WA_QuitOnClose));
    const QHeaderView *columns = part<QTableView>(form, "LogGrid")->horizontalHeader();
    EXPECT_EQ(columns->sectionSize(0), 57);
    EXPECT_EQ(columns->sectionSize(1), 152);
    EXPECT_EQ(columns->sectionSize(2), 100);
    EXPECT_EQ(columns->sectionSize(3), 100);
    EXPECT_TRUE(columns->sectionsMovable());
    EXPECT_EQ(columns->sectionResizeMode(0), QHeaderView::Interactive);
    const QHeaderView *rows = part<QTableView>(form, "LogGrid")->verticalHeader();
    EXPECT_EQ(rows->defaultSectionSize(), 21);
    EXPECT_EQ(rows->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_EQ(part<QTableView>(form, "LogGrid")->editTriggers(), QAbstractItemView::NoEditTriggers);
    append(3);
    ASSERT_TRUE(caughtUp());
    EXPECT_EQ(rows->sectionSize(2), 21);
}

TEST_F(LoggerFormTest, FollowsTheNewestRowOnlyWhileTheLastRowIsInView)
{
    append(100);
    ASSERT_TRUE(caughtUp());
    EXPECT_TRUE(lastRowInView());
    EXPECT_GT(topRow(), 80);

    append(7);
    ASSERT_TRUE(caughtUp());
    EXPECT_TRUE(lastRowInView());

    part<QTableView>(form, "LogGrid")->scrollToTop(); // the user looks at older rows
    append(20);
    ASSERT_TRUE(caughtUp());
    EXPECT_EQ(topRow(), 0);
    EXPECT_FALSE(form.followsNewest());

    part<QTableView>(form, "LogGrid")->scrollToBottom(); // and comes back down
    append(20);
    ASSERT_TRUE(caughtUp());
    EXPECT_TRUE(lastRowInView());
    EXPECT_TRUE(form.followsNewest());
}

TEST_F(LoggerFormTest, RowsAppendedWhileHiddenAreThereWhenShown)
{
    form.hide();
    append(50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.behind(); }, 2000));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(part<QTableView>(form, "LogGrid")->model()->rowCount(), 50);
    EXPECT_TRUE(lastRowInView());
}

TEST_F(LoggerFormTest, ColumnOrderFollowsMovedColumns)
{
    EXPECT_EQ(form.columnOrder(), (QList<int>{0, 1, 2, 3}));
    part<QTableView>(form, "LogGrid")->horizontalHeader()->moveSection(0, 3); // the ID column dragged to the end
    EXPECT_EQ(form.columnOrder(), (QList<int>{1, 2, 3, 0}));
}

TEST_F(LoggerFormTest, ClosingOnlyHides)
{
    QSignalSpy closed(&form, &TLoggerForm::closed);
    append(5);
    ASSERT_TRUE(caughtUp());
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(part<QTableView>(form, "LogGrid")->model()->rowCount(), 5);
}
