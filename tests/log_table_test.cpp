/*
 * Tests the log table from end to end. LogBook holds the rows, and LogTableModel shows
 * book.store() as a read-only table. LogViewUpdater passes appended rows on to the model in timed
 * batches, while clear and replace reset the model at once. TLoggerForm is checked with that model
 * for its layout, for following the newest row and for hiding on close. LogTableView is checked
 * over a 50-million-row model that stores nothing, for keys, clicks and column moves, and its
 * self-drawn cells are compared pixel by pixel with QStyledItemDelegate.
 */
#include "FormParts.h"
#include "QtPrinters.h"
#include "logging/LogBook.h"
#include "logging/LogTableModel.h"
#include "logging/LogViewUpdater.h"
#include "gui/LoggerForm.h"
#include "gui/LogTableView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class LogTableTest : public ::testing::Test {
protected:
    // Declared before model and updater because members are built in declaration order and both of
    // them take the book.
    LogBook book;
    LogTableModel model{book.store()};
    LogViewUpdater updater{book, model};

    // Each row's first cell is its 1-based id, taken from book.count() + 1, so ids keep counting
    // across calls. The second cell is id * 0.25. The third is 1.5 + i, which restarts at each
    // call. The fourth alternates between 50 and dashes by i's parity: in a first call of 2 rows,
    // row 1 reads 2, 0.5, 2.5, "--".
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
        // qWaitFor runs the event loop so that the updater's timer can fire; it gives false after
        // 2000 ms.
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
    // The third and fourth headers are the two names given to startRun.
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "Vdc");
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), "Hz");
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "2");
    // Row index 1 had i = 1, so its third cell is 1.5 + 1 and its fourth is dashes.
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
    // Started before the first append, so the elapsed time covers the whole wait for the batch.
    clock.start();
    append(300);
    EXPECT_EQ(model.rowCount(), 0); // not before the batch
    EXPECT_TRUE(model.behind());
    ASSERT_TRUE(QTest::qWaitFor([&] { return inserted.count() == 1; }, 2000));
    // Allows the batch to come up to 5 ms short of the full interval.
    EXPECT_GE(clock.elapsed(), LogViewUpdater::IntervalMs - 5);
    // rowsInserted carries (parent, first, last), so all 300 rows, 0 to 299, came in a single
    // insertion.
    EXPECT_EQ(inserted.first().at(1).toInt(), 0);
    EXPECT_EQ(inserted.first().at(2).toInt(), 299); // one insertion for the batch
    EXPECT_EQ(model.rowCount(), 300);
    EXPECT_EQ(updated.count(), 1);

    // Two appends within one interval are merged into one insertion, rows 300 to 309.
    append(5);
    append(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return inserted.count() == 2; }, 2000));
    EXPECT_EQ(inserted.last().at(1).toInt(), 300);
    EXPECT_EQ(inserted.last().at(2).toInt(), 309);
    // Three quiet intervals must not produce an empty batch.
    QTest::qWait(3 * LogViewUpdater::IntervalMs);
    EXPECT_EQ(inserted.count(), 2); // nothing new, no batch
}

TEST_F(LogTableTest, ClearAndReplaceResetAtOnce)
{
    append(10);
    ASSERT_TRUE(caughtUp());
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
    // Clearing resets the model without waiting for the timer.
    book.clear();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 0);

    // A store built apart from the book, with its own unit headers, replaces the book's store in
    // one step: one reset and one header change.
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
    // The size given here, 440 by 235, is the size the layout test expects.
    TLoggerForm form{WindowPlace{100, 100, 440, 235, false}};

    void SetUp() override
    {
        // The model is set before show, so the form is exposed with the table already filled.
        form.setModel(&model);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // The form's table, looked up as the part named LogGrid.
    LogTableView *grid() const { return part<LogTableView>(form, "LogGrid"); }
    int topRow() const { return grid()->rowAt(0); }
    bool lastRowInView() const
    {
        // rowAt gives -1 when no row covers the bottom pixel, which means the rows end above the
        // bottom edge and so the last row is in view.
        const int bottom = grid()->rowAt(grid()->viewport()->height() - 1);
        return bottom < 0 || bottom == model.rowCount() - 1;
    }
};

} // namespace

TEST_F(LoggerFormTest, LayoutOfTheTable)
{
    EXPECT_EQ(form.windowTitle(), "Logger");
    EXPECT_EQ(form.size(), QSize(440, 235));
    EXPECT_FALSE(form.testAttribute(Qt::WA_QuitOnClose));
    const QHeaderView *columns = grid()->horizontalHeader();
    EXPECT_EQ(columns->sectionSize(0), 57);
    EXPECT_EQ(columns->sectionSize(1), 152);
    EXPECT_EQ(columns->sectionSize(2), 100);
    EXPECT_EQ(columns->sectionSize(3), 100);
    EXPECT_TRUE(columns->sectionsMovable());
    EXPECT_EQ(columns->sectionResizeMode(0), QHeaderView::Interactive);
    // Each row is 21 pixels high, and each cell's visual rect is 20 of them.
    EXPECT_EQ(grid()->rowHeight(), 21);
    EXPECT_EQ(grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
    append(3);
    ASSERT_TRUE(caughtUp());
    // Every row 21 pixels high, its grid line included.
    for (int row = 0; row < 3; ++row) {
        const QRect cell = grid()->visualRect(model.index(row, 1));
        EXPECT_EQ(cell.top(), 21 * row);
        EXPECT_EQ(cell.height(), 20);
    }
}

TEST_F(LoggerFormTest, FollowsTheNewestRowOnlyWhileTheLastRowIsInView)
{
    // With 100 rows, a top row past 80 shows that the view scrolled down to the newest rows on its
    // own.
    append(100);
    ASSERT_TRUE(caughtUp());
    EXPECT_TRUE(lastRowInView());
    EXPECT_GT(topRow(), 80);

    append(7);
    ASSERT_TRUE(caughtUp());
    EXPECT_TRUE(lastRowInView());

    // With the view at the top, new rows must not pull it down, and the form stops following.
    grid()->scrollToTop(); // the user looks at older rows
    append(20);
    ASSERT_TRUE(caughtUp());
    EXPECT_EQ(topRow(), 0);
    EXPECT_FALSE(form.followsNewest());

    // Back at the bottom, following resumes with the next batch.
    grid()->scrollToBottom(); // and comes back down
    append(20);
    ASSERT_TRUE(caughtUp());
    EXPECT_TRUE(lastRowInView());
    EXPECT_TRUE(form.followsNewest());
}

TEST_F(LoggerFormTest, RowsAppendedWhileHiddenAreThereWhenShown)
{
    // While the form is hidden, rows still reach the model; the wait below matches caughtUp.
    form.hide();
    append(50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.behind(); }, 2000));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(grid()->model()->rowCount(), 50);
    EXPECT_TRUE(lastRowInView());
}

TEST_F(LoggerFormTest, ColumnOrderFollowsMovedColumns)
{
    EXPECT_EQ(form.columnOrder(), (QList<int>{0, 1, 2, 3}));
    // Logical column 0 moves to visual position 3, so columnOrder, which lists logical columns in
    // visual order, becomes 1, 2, 3, 0.
    grid()->horizontalHeader()->moveSection(0, 3); // the ID column dragged to the end
    EXPECT_EQ(form.columnOrder(), (QList<int>{1, 2, 3, 0}));
}

TEST_F(LoggerFormTest, ClosingOnlyHides)
{
    QSignalSpy closed(&form, &TLoggerForm::closed);
    append(5);
    ASSERT_TRUE(caughtUp());
    // close only hides the form: it emits closed once and keeps the model's rows.
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(grid()->model()->rowCount(), 5);
}

namespace {

// A model of many rows that holds nothing: cell (r, c) reads "r:c".
class ManyRows : public QAbstractTableModel {
public:
    // Each cell is computed from its index, so 50 million rows cost no storage.
    explicit ManyRows(int rows) : rows_(rows) {}
    // A valid parent gets 0 rows, which keeps the table flat.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("%1:%2").arg(index.row()).arg(index.column())) : QVariant();
    }
    void append(int n)
    {
        // first = rows_ and last = rows_ + n - 1; for n = 3 after 50,000,000 rows these are
        // 50,000,000 and 50,000,002.
        beginInsertRows({}, rows_, rows_ + n - 1);
        rows_ += n;
        endInsertRows();
    }

private:
    int rows_;
};

class LogTableViewTest : public ::testing::Test {
protected:
    ManyRows model{50'000'000};
    LogTableView view;

    void SetUp() override
    {
        view.setModel(&model);
        view.resize(440, 235);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // The centre of a cell's visual rect, used as a point for mouse clicks.
    QPoint centre(int row, int column) const { return view.visualRect(model.index(row, column)).center(); }
    QModelIndex current() const { return view.currentIndex(); }
    // The whole cell rect must lie inside the viewport, not just part of it.
    bool inView(const QModelIndex &index) const { return view.viewport()->rect().contains(view.visualRect(index)); }
};

} // namespace

TEST_F(LogTableViewTest, ReachesEitherEndOfFiftyMillionRows)
{
    view.setFocus();
    // Ctrl+End reaches the last row. indexAt at that cell's centre maps back to the same cell, so
    // rows and pixel positions still agree at the far end.
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(current().row(), 49'999'999);
    EXPECT_TRUE(inView(current()));
    EXPECT_EQ(view.indexAt(centre(49'999'999, 2)), model.index(49'999'999, 2));

    // scrollToBottom is called before and after the append, so the 3 new rows, ending at
    // 50,000,002, must come into view.
    view.scrollToBottom();
    model.append(3);
    view.scrollToBottom();
    EXPECT_TRUE(inView(model.index(50'000'002, 0)));

    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(current().row(), 0);
    EXPECT_EQ(view.rowAt(0), 0);
}

TEST_F(LogTableViewTest, KeysMoveTheCurrentCell)
{
    view.setFocus();
    view.setCurrentIndex(model.index(10, 1));
    const auto key = [this](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(&view, k, modifiers);
        return std::pair(current().row(), current().column());
    };
    EXPECT_EQ(key(Qt::Key_Down), std::pair(11, 1));
    EXPECT_EQ(key(Qt::Key_Up), std::pair(10, 1));
    // The rows that fit fully in the viewport, by integer division; PageDown moves by that many.
    const int page = view.viewport()->height() / view.rowHeight();
    EXPECT_EQ(key(Qt::Key_PageDown), std::pair(10 + page, 1));
    EXPECT_EQ(key(Qt::Key_PageUp), std::pair(10, 1));
    EXPECT_EQ(key(Qt::Key_Right), std::pair(10, 2));
    // Without Ctrl, Home and End move within the row, and Left at column 0 stays there.
    EXPECT_EQ(key(Qt::Key_Home), std::pair(10, 0));
    EXPECT_EQ(key(Qt::Key_Left), std::pair(10, 0));
    EXPECT_EQ(key(Qt::Key_End), std::pair(10, 3));
    // Tab runs along the row and on to the next one; Shift+Tab back.
    EXPECT_EQ(key(Qt::Key_Tab), std::pair(11, 0));
    EXPECT_EQ(key(Qt::Key_Backtab, Qt::ShiftModifier), std::pair(10, 3));
    // Typing searches nothing (a search would read every row).
    EXPECT_EQ(key(Qt::Key_4), std::pair(10, 3));
}

TEST_F(LogTableViewTest, AClickSelectsWholeRowsAndShiftExtends)
{
    // A plain click makes (2, 1) current and selects all of row 2; a Shift click on row 4 extends
    // the selection to rows 2 to 4.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre(2, 1));
    EXPECT_EQ(current(), model.index(2, 1));
    EXPECT_TRUE(view.selectionModel()->isRowSelected(2));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(4, 3));
    const QModelIndexList rows = view.selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 3);
    for (const QModelIndex &row : rows)
        EXPECT_TRUE(row.row() >= 2 && row.row() <= 4);
}

TEST_F(LogTableViewTest, AClickBelowTheLastRowSelectsNothing)
{
    // With 3 rows, y = 6 * rowHeight lies below the last row, so a click there clears the
    // selection.
    ManyRows few(3);
    view.setModel(&few);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre(1, 1));
    ASSERT_TRUE(view.selectionModel()->isRowSelected(1));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(20, 6 * view.rowHeight()));
    EXPECT_FALSE(view.selectionModel()->hasSelection());
}

TEST_F(LogTableViewTest, CellsFollowTheColumnHeader)
{
    view.setColumnWidth(1, 200);
    // Of the 200-pixel column, the cell gets 199 pixels.
    EXPECT_EQ(view.visualRect(model.index(0, 1)).width(), 199); // its last pixel is the grid line
    view.horizontalHeader()->moveSection(0, 3);
    // After the ID column moves to the end, logical column 1 is first on screen, so the point (5,
    // 5) hits (0, 1).
    EXPECT_EQ(view.indexAt(QPoint(5, 5)), model.index(0, 1));
    EXPECT_EQ(view.visualRect(model.index(0, 0)).left(), view.horizontalHeader()->sectionViewportPosition(0));
}

namespace {

// A few rows of texts as logs hold them, short and long.
class TextRows : public QAbstractTableModel {
public:
    explicit TextRows(std::vector<QStringList> rows) : rows_(std::move(rows)) {}
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Rows are indexed as std::size_t; columns index the QStringList directly.
        return role == Qt::DisplayRole ? QVariant(rows_[std::size_t(index.row())][index.column()]) : QVariant();
    }

private:
    std::vector<QStringList> rows_;
};

// Pixels in which two pictures differ (all of them when their sizes differ).
qint64 differingPixels(const QImage &a, const QImage &b)
{
    // When the sizes differ, the larger pixel count is returned: 440x235 against 440x234 gives
    // 103400.
    if (a.size() != b.size())
        return qint64(std::max(a.width() * a.height(), b.width() * b.height()));
    qint64 count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

} // namespace

// The cells the view draws itself look exactly as the item delegate paints them: the viewport
// drawn by the view and drawn with a delegate painting every cell are the same picture, in the
// view's font and a larger bold one, enabled and disabled, with the log's column widths and narrow
// ones that cut texts short.
TEST(LogTableViewLook, CellsLookAsTheItemDelegatePaintsThem)
{
    // The texts include an empty cell, a text too long for its column, a line break and non-ASCII
    // characters.
    TextRows model({{"1", "0", "1.5", "--"},
                    {"10000000", "499999.95", "1.00010e+00", ""},
                    {"123456789012", "1.2E-06", "a text far too long for its column", "-0.000123"},
                    {"9", "1E+300", "Vdc", "OVLOAD"},
                    {"17", "2.5 \u03a9", "two\nlines", "caf\u00e9"}});
    QFont bold = QApplication::font();
    bold.setPointSize(12);
    bold.setBold(true);
    // Two states, two fonts and two width sets make 8 comparisons.
    for (const bool enabled : {true, false}) {
        for (const QFont &font : {QApplication::font(), bold}) {
            // The second width set cuts texts short.
            for (const std::array<int, 4> &widths : {std::array{57, 152, 100, 100}, std::array{12, 40, 100, 30}}) {
                SCOPED_TRACE(testing::Message()
                             << "enabled " << enabled << ", " << font.toString().toStdString() << ", first width " << widths[0]);
                LogTableView view;
                view.setModel(&model);
                for (int c = 0; c < 4; ++c)
                    view.setColumnWidth(c, widths[std::size_t(c)]);
                view.setFont(font);
                view.setEnabled(enabled);
                view.resize(440, 235);
                view.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
                // The view's own delegate is kept so it can be put back before the local
                // QStyledItemDelegate is destroyed at the end of the iteration, since the view
                // does not take ownership of it.
                QAbstractItemDelegate *own = view.itemDelegate();
                ASSERT_NE(own, nullptr); // the delegate whose cells the view draws itself
                const QImage drawn = view.viewport()->grab().toImage();
                QStyledItemDelegate delegate;
                view.setItemDelegate(&delegate);
                const QImage painted = view.viewport()->grab().toImage();
                view.setItemDelegate(own);
                EXPECT_EQ(differingPixels(drawn, painted), 0);
            }
        }
    }
}
