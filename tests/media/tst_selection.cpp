/*
 * Checks SelectionGeometry alone, without a window, by feeding it press, move and release points
 * and reading back its state, rectangle, handle and cursor. A press picks the action: it starts a
 * selection when idle, resizes on a handle, moves inside the selection and is refused elsewhere.
 * The release settles the state to Selected, Resized or Moved. Most expected numbers rest on
 * QRect's rule that the last column is x + width - 1 and the last row y + height - 1.
 */
#include "media/selectiongeometry.h"

#include <QtTest>

#include <limits>

// QTest columns hold their values in a QVariant, so the enum must be known as a metatype before
// cursors_data() uses it.
Q_DECLARE_METATYPE(Qt::CursorShape)

namespace {

// A geometry with a settled selection made by one drag on a 1920 x 1080 background.
SelectionGeometry dragged(const QPoint &from, const QPoint &to)
{
    SelectionGeometry g;
    // The bounds come first, since later moves stop at them.
    g.setBounds(1920, 1080);
    g.press(from);
    g.move(to);
    g.release(to);
    return g;
}

// Works on an existing geometry and leaves its bounds alone, so it can also follow an earlier
// drag.
void drag(SelectionGeometry &g, const QPoint &from, const QPoint &to)
{
    g.press(from);
    g.move(to);
    g.release(to);
}

} // namespace

class TestSelection : public QObject
{
    Q_OBJECT
private slots:
    void clickWithoutDragIsOnePixel()
    {
        SelectionGeometry g;
        g.setBounds(1920, 1080);
        QVERIFY(g.press(QPoint(50, 70)));
        QCOMPARE(g.state(), SelectionGeometry::Selecting);
        // A selection still being drawn cannot be saved; only the release makes it ready.
        QVERIFY(!g.canSave());
        QVERIFY(g.release(QPoint(50, 70)));
        QCOMPARE(g.state(), SelectionGeometry::Selected);
        QVERIFY(g.canSave());
        QCOMPARE(g.selection(), QRect(50, 70, 1, 1));
        QCOMPARE(g.startPoint(), QPoint(50, 70));
        // The end point lies one past the last pixel, at start plus size: 50 + 1 and 70 + 1.
        QCOMPARE(g.endPoint(), QPoint(51, 71));
    }

    void dragDirectionDoesNotMatter_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::newRow("right-down") << QPoint(100, 200) << QPoint(400, 350);
        QTest::newRow("left-up") << QPoint(400, 350) << QPoint(100, 200);
        QTest::newRow("left-down") << QPoint(400, 200) << QPoint(100, 350);
        QTest::newRow("right-up") << QPoint(100, 350) << QPoint(400, 200);
    }
    // Each row joins opposite corners of the same rectangle, so the start point ends up as the
    // smaller x and y. For left-up that is (100, 200), with width 400 - 100 = 300 and height 350 -
    // 200 = 150.
    void dragDirectionDoesNotMatter()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        const SelectionGeometry g = dragged(from, to);
        QCOMPARE(g.selection(), QRect(100, 200, 300, 150));
        QCOMPARE(g.endPoint(), QPoint(400, 350));
    }

    // The width is the distance between the points, not the number of pixels touched, and is
    // raised to 1 when the distance is 0. From y 10 to 30 the height is therefore 20, not 21.
    void spanOfFlatPointsIsOneWide_data()
    {
        QTest::addColumn<QPoint>("p");
        QTest::addColumn<QPoint>("q");
        QTest::addColumn<QRect>("span");
        QTest::newRow("same point") << QPoint(5, 5) << QPoint(5, 5) << QRect(5, 5, 1, 1);
        QTest::newRow("vertical line") << QPoint(5, 30) << QPoint(5, 10) << QRect(5, 10, 1, 20);
        QTest::newRow("horizontal line") << QPoint(30, 5) << QPoint(10, 5) << QRect(10, 5, 20, 1);
    }
    void spanOfFlatPointsIsOneWide()
    {
        QFETCH(QPoint, p);
        QFETCH(QPoint, q);
        QFETCH(QRect, span);
        QCOMPARE(SelectionGeometry::span(p, q), span);
    }

    // Corners further apart than an int holds give a rectangle whose edges are all ints,
    // starting at the nearer corner.
    void farApartCorners_data()
    {
        QTest::addColumn<QPoint>("p");
        QTest::addColumn<QPoint>("q");
        // The distance from the least to the greatest int is 4294967295, about twice what an int
        // holds, so a plain int subtraction would overflow.
        const int most = std::numeric_limits<int>::max();
        const int least = std::numeric_limits<int>::min();
        QTest::newRow("both axes") << QPoint(least, least) << QPoint(most, most);
        QTest::newRow("reversed") << QPoint(most, most) << QPoint(least, least);
        QTest::newRow("x only") << QPoint(least, 5) << QPoint(most, 10);
        QTest::newRow("from zero") << QPoint(0, 0) << QPoint(most, most);
    }
    void farApartCorners()
    {
        QFETCH(QPoint, p);
        QFETCH(QPoint, q);
        const QRect r = SelectionGeometry::span(p, q);
        QCOMPARE(r.x(), qMin(p.x(), q.x()));
        QCOMPARE(r.y(), qMin(p.y(), q.y()));
        QVERIFY(r.width() > 0);
        QVERIFY(r.height() > 0);
        QVERIFY(r.right() >= r.left());
        QVERIFY(r.bottom() >= r.top());
        // The sum is done in 64 bits so that the check itself cannot overflow.
        QCOMPARE(qint64(r.right()), qint64(r.x()) + r.width() - 1);
    }

    void movingStopsAtTheEdges_data()
    {
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QRect>("selection");
        // The selection (100, 100, 200, 100) is grabbed at (150, 150).
        QTest::newRow("inside") << QPoint(160, 170) << QRect(110, 120, 200, 100);
        // The pointer moves by -650, which would put x at -550, so it stops at 0. The size is kept
        // in each row: a move shifts the selection and does not crop it.
        QTest::newRow("past left") << QPoint(-500, 150) << QRect(0, 100, 200, 100);
        QTest::newRow("past top") << QPoint(150, -20) << QRect(100, 0, 200, 100);
        // On the far sides the last column or row may reach the bound itself: 1721 + 200 - 1 =
        // 1920, and below 981 + 100 - 1 = 1080.
        QTest::newRow("past right") << QPoint(5000, 150) << QRect(1721, 100, 200, 100);
        QTest::newRow("past bottom") << QPoint(150, 5000) << QRect(100, 981, 200, 100);
        // The axes are limited separately, so a pointer past a corner stops the selection at both
        // edges.
        QTest::newRow("past bottom left") << QPoint(-9, 5000) << QRect(0, 981, 200, 100);
    }
    void movingStopsAtTheEdges()
    {
        QFETCH(QPoint, to);
        QFETCH(QRect, selection);
        SelectionGeometry g = dragged(QPoint(100, 100), QPoint(300, 200));
        QVERIFY(g.press(QPoint(150, 150)));
        QCOMPARE(g.state(), SelectionGeometry::Moving);
        g.move(to);
        // The selection follows during the drag. Releasing at the same point must not shift it a
        // second time, hence the same check again below.
        QCOMPARE(g.selection(), selection);
        QVERIFY(g.release(to));
        QCOMPARE(g.state(), SelectionGeometry::Moved);
        QCOMPARE(g.selection(), selection);
    }

    void resizingByEachHandle_data()
    {
        QTest::addColumn<int>("handle");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QRect>("selection");
        // The selection is (100, 100, 200, 100): right x 299, bottom y 199.
        QTest::newRow("1 top left") << 1 << QPoint(50, 60) << QRect(50, 60, 249, 139);
        // An edge handle uses one coordinate of the pointer and ignores the other. The bottom
        // stays at 199, so the height is 199 - 80 = 119.
        QTest::newRow("2 top") << 2 << QPoint(0, 80) << QRect(100, 80, 200, 119);
        // Past the opposite edge that edge becomes the new top: from 199 to 250 is 51 rows.
        QTest::newRow("2 below the bottom flips")
            << 2 << QPoint(0, 250) << QRect(100, 199, 200, 51);
        // Resizing may leave a height of 0, whereas span() gives at least 1.
        QTest::newRow("2 onto the bottom is flat")
            << 2 << QPoint(0, 199) << QRect(100, 199, 200, 0);
        // Here the left edge, 100, and the bottom, 199, stay: 350 - 100 = 250 wide and 199 - 60 =
        // 139 high.
        QTest::newRow("3 top right") << 3 << QPoint(350, 60) << QRect(100, 60, 250, 139);
        // The right edge crosses the left one, so the selection now runs from 40 to 100 and is 60
        // wide.
        QTest::newRow("4 right") << 4 << QPoint(40, 0) << QRect(40, 100, 60, 100);
        QTest::newRow("5 bottom right") << 5 << QPoint(400, 300) << QRect(100, 100, 300, 200);
        QTest::newRow("6 bottom") << 6 << QPoint(0, 50) << QRect(100, 50, 200, 50);
        QTest::newRow("7 bottom left") << 7 << QPoint(50, 250) << QRect(50, 100, 249, 150);
        // The left edge crosses the right one at 299, giving 320 - 299 = 21 columns.
        QTest::newRow("8 left") << 8 << QPoint(320, 0) << QRect(299, 100, 21, 100);
    }
    void resizingByEachHandle()
    {
        QFETCH(int, handle);
        QFETCH(QPoint, to);
        QFETCH(QRect, selection);
        SelectionGeometry g = dragged(QPoint(100, 100), QPoint(300, 200));
        // Handles are numbered from 1, while the list of squares starts at 0.
        const QPoint grip = g.handleSquares().at(handle - 1).center();
        QCOMPARE(g.handleAt(grip), handle);
        QVERIFY(g.press(grip));
        QCOMPARE(g.state(), SelectionGeometry::Resizing);
        QCOMPARE(g.handle(), handle);
        g.move(to);
        QCOMPARE(g.selection(), selection);
        QVERIFY(g.release(to));
        QCOMPARE(g.state(), SelectionGeometry::Resized);
        // After the release the start point is again the top left corner, even when the drag
        // turned the selection over.
        QCOMPARE(g.startPoint(), selection.topLeft());
    }

    // Handles run clockwise from the top left, each a 6 by 6 square starting 3 before its point.
    // For x 100 and width 200 the points are 100, 100 + 200 / 2 = 200 and 100 + 200 = 300, so the
    // squares start at 97, 197 and 297.
    void handleSquares_data()
    {
        QTest::addColumn<QRect>("selection");
        QTest::addColumn<QVector<QRect>>("squares");
        QTest::newRow("even") << QRect(100, 100, 200, 100)
                              << QVector<QRect>{QRect(97, 97, 6, 6),   QRect(197, 97, 6, 6),
                                                QRect(297, 97, 6, 6),  QRect(297, 147, 6, 6),
                                                QRect(297, 197, 6, 6), QRect(197, 197, 6, 6),
                                                QRect(97, 197, 6, 6),  QRect(97, 147, 6, 6)};
        // With a width of 1 the half is 0 in integer division, so the middle handles fall on the
        // left and top ones.
        QTest::newRow("one pixel")
            << QRect(10, 20, 1, 1)
            << QVector<QRect>{QRect(7, 17, 6, 6), QRect(7, 17, 6, 6), QRect(8, 17, 6, 6),
                              QRect(8, 17, 6, 6), QRect(8, 18, 6, 6), QRect(7, 18, 6, 6),
                              QRect(7, 18, 6, 6), QRect(7, 17, 6, 6)};
    }
    void handleSquares()
    {
        QFETCH(QRect, selection);
        QFETCH(QVector<QRect>, squares);
        QCOMPARE(SelectionGeometry::handleSquaresOf(selection), squares);
    }

    void pressOutsideDoesNothing()
    {
        SelectionGeometry g = dragged(QPoint(100, 100), QPoint(300, 200));
        // A refused press starts no drag, so the move and release after it must leave the
        // selection alone. It does not begin a new selection either.
        QVERIFY(!g.press(QPoint(600, 600)));
        QCOMPARE(g.state(), SelectionGeometry::Selected);
        g.move(QPoint(700, 700));
        QVERIFY(!g.release(QPoint(700, 700)));
        QCOMPARE(g.selection(), QRect(100, 100, 200, 100));
    }

    void firstHandleWins()
    {
        SelectionGeometry g = dragged(QPoint(10, 20), QPoint(10, 20));
        // On a 1 by 1 selection every handle covers the pixel; handle 1 is tested first.
        QCOMPARE(g.handleAt(QPoint(10, 20)), 1);
        // Handles are tried before the inside, so a selection of one pixel can be resized but not
        // moved.
        QVERIFY(g.press(QPoint(10, 20)));
        QCOMPARE(g.state(), SelectionGeometry::Resizing);
    }

    void noHandleWithoutSelection()
    {
        SelectionGeometry g;
        g.setBounds(1920, 1080);
        // 0 means no handle. Without this rule an empty selection would offer handles around the
        // origin.
        QCOMPARE(g.handleAt(QPoint(0, 0)), 0);
        g.press(QPoint(100, 100));
        g.move(QPoint(300, 200));
        // The pointer is on the corner where handle 1 would be, but handles work only once the
        // selection has settled.
        QCOMPARE(g.handleAt(QPoint(100, 100)), 0);
    }

    void cursors_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<Qt::CursorShape>("shape");
        QTest::newRow("inside") << QPoint(150, 150) << Qt::OpenHandCursor;
        // The squares reach beyond the selection: (98, 98) lies outside it but within handle 1,
        // which covers 97 to 102.
        QTest::newRow("handle 1 outside") << QPoint(98, 98) << Qt::SizeFDiagCursor;
        QTest::newRow("handle 2") << QPoint(200, 98) << Qt::SizeVerCursor;
        QTest::newRow("handle 3") << QPoint(301, 98) << Qt::SizeBDiagCursor;
        QTest::newRow("handle 4") << QPoint(301, 150) << Qt::SizeHorCursor;
        QTest::newRow("handle 5") << QPoint(301, 201) << Qt::SizeFDiagCursor;
        QTest::newRow("handle 6") << QPoint(200, 201) << Qt::SizeVerCursor;
        QTest::newRow("handle 7") << QPoint(98, 201) << Qt::SizeBDiagCursor;
        QTest::newRow("handle 8") << QPoint(98, 150) << Qt::SizeHorCursor;
        // BitmapCursor marks the place where the window shows its own image cursor, or the arrow
        // if it has none.
        QTest::newRow("off everything") << QPoint(800, 800) << Qt::BitmapCursor;
    }
    void cursors()
    {
        QFETCH(QPoint, pointer);
        QFETCH(Qt::CursorShape, shape);
        SelectionGeometry g = dragged(QPoint(100, 100), QPoint(300, 200));
        QCOMPARE(g.cursorAt(pointer), shape);
    }

    // During a drag the cursor belongs to the action and not to the place, so it must not change
    // when the pointer runs ahead of the selection or is stopped by an edge.
    void cursorsWhileDragging()
    {
        SelectionGeometry g;
        g.setBounds(1920, 1080);
        QCOMPARE(g.cursorAt(QPoint(5, 5)), Qt::CrossCursor);
        drag(g, QPoint(100, 100), QPoint(300, 200));
        g.press(QPoint(150, 150));
        QCOMPARE(g.cursorAt(QPoint(900, 900)), Qt::OpenHandCursor);
        // The move has to end before the next press. As the pointer never left (150, 150), the
        // selection is still in place and (200, 98) hits handle 2.
        g.release(QPoint(150, 150));
        g.press(QPoint(200, 98));
        QCOMPARE(g.cursorAt(QPoint(900, 900)), Qt::SizeVerCursor);
    }

    void sizeBoxPlace_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<QRect>("box");
        QTest::newRow("room above") << 61 << QRect(25, 1, 100, 60);
        // The box needs 60 rows and at least one more above it: at y 61 it starts at 1, but at y
        // 60 it would start at 0 and goes inside instead.
        QTest::newRow("just no room") << 60 << QRect(25, 60, 100, 60);
        QTest::newRow("inside the top") << 40 << QRect(25, 40, 100, 60);
    }
    void sizeBoxPlace()
    {
        QFETCH(int, y);
        QFETCH(QRect, box);
        const SelectionGeometry g = dragged(QPoint(20, y), QPoint(320, y + 200));
        QCOMPARE(g.sizeBox(), box);
    }

    // The buttons are 54 apart and the row ends at the selection's last column, 299: 299 - 54 =
    // 245, then 191 and 137. Their top is on the last row, 199.
    void buttonsSitBelowTheBottomRight()
    {
        const SelectionGeometry g = dragged(QPoint(100, 100), QPoint(300, 200));
        QCOMPARE(g.buttonPosition(SelectionGeometry::Confirm), QPoint(137, 199));
        QCOMPARE(g.buttonPosition(SelectionGeometry::SaveAs), QPoint(191, 199));
        QCOMPARE(g.buttonPosition(SelectionGeometry::Cancel), QPoint(245, 199));
    }

    void clearForgetsEverything()
    {
        SelectionGeometry g = dragged(QPoint(100, 100), QPoint(300, 200));
        // This starts a resize, so clear() is also tested against a drag that has not ended.
        g.press(QPoint(200, 98));
        g.clear();
        QCOMPARE(g.state(), SelectionGeometry::Idle);
        QCOMPARE(g.handle(), 0);
        QCOMPARE(g.startPoint(), QPoint());
        QCOMPARE(g.endPoint(), QPoint());
        for (const QRect &square : g.handleSquares())
            QVERIFY(square.isNull());
        QVERIFY(!g.canSave());
    }
};

// No GUI application is created, so SelectionGeometry has to work without windows or pixmaps.
QTEST_GUILESS_MAIN(TestSelection)
#include "tst_selection.moc"
