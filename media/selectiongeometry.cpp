/*
 * Works out the selection as a state machine, without painting: press() decides what a drag does,
 * move() updates the rectangle and release() ends the drag. During a drag the rectangle is
 * computed afresh from m_start, m_end and the pointer, not from its last value, so limits met on
 * the way leave no trace. settle() then stores the result as the corners from which the next drag
 * starts.
 */
#include "media/selectiongeometry.h"

#include <algorithm>
#include <limits>

#include <cstdlib>

namespace {

// Rounds halves up for positive sums, so 10 and 13 give 12; the 64-bit sum cannot overflow.
int mid(int a, int b)
{
    return int((qint64(a) + qint64(b) + 1) / 2);
}

} // namespace

int SelectionGeometry::distance(int from, int a, int b)
{
    // Far-apart points are further apart than an int holds; the length is also kept so
    // that the rectangle's far edge, from + length - 1, is still an int.
    const qint64 apart = std::abs(qint64(a) - qint64(b));
    // From 100, the room is the largest int minus 99, which puts the far edge exactly on the
    // largest int.
    const qint64 room = qint64(std::numeric_limits<int>::max()) - qint64(from) + 1;
    return int(std::min(apart, std::min(room, qint64(std::numeric_limits<int>::max()))));
}

QRect SelectionGeometry::span(const QPoint &p, const QPoint &q)
{
    const int x = qMin(p.x(), q.x());
    const int y = qMin(p.y(), q.y());
    const int width = distance(x, p.x(), q.x());
    const int height = distance(y, p.y(), q.y());
    // The greater coordinate is not covered: x from 100 to 300 gives 200 columns, 100 to 299.
    // Equal coordinates still give a size of 1.
    return QRect(x, y, width == 0 ? 1 : width, height == 0 ? 1 : height);
}

QVector<QRect> SelectionGeometry::handleSquaresOf(const QRect &selection)
{
    const QPoint tl = selection.topLeft();
    const QPoint tr = selection.topRight();
    const QPoint bl = selection.bottomLeft();
    const QPoint br = selection.bottomRight();
    // Clockwise from the top-left. The index plus one is the handle number that handleCursor() and
    // resizedSelection() switch on, so the order must stay.
    const QVector<QPoint> corners = {
        {tl.x() - 3, tl.y() - 3},     {mid(tl.x(), tr.x()) - 3, tl.y() - 3},
        {tr.x() - 2, tr.y() - 3},     {tr.x() - 2, mid(tr.y(), br.y()) - 3},
        {br.x() - 2, br.y() - 2},     {mid(bl.x(), br.x()) - 3, bl.y() + 1 - 3},
        {bl.x() - 3, bl.y() + 1 - 3}, {tl.x() - 3, mid(tl.y(), bl.y()) - 3},
    };
    QVector<QRect> squares;
    squares.reserve(corners.size());
    for (const QPoint &corner : corners)
        squares.append(QRect(corner, QSize(HandleSize, HandleSize)));
    return squares;
}

QRect SelectionGeometry::sizeBoxFor(const QRect &selection)
{
    // Above the selection when there is room, otherwise inside its top edge.
    const int y = selection.y() > SizeBoxHeight ? selection.y() - SizeBoxHeight : selection.y();
    return QRect(selection.x() + 5, y, SizeBoxWidth, SizeBoxHeight);
}

void SelectionGeometry::setBounds(int width, int height)
{
    m_width = width;
    m_height = height;
}

void SelectionGeometry::clear()
{
    m_state = Idle;
    m_handle = 0;
    m_selection = QRect();
    m_handles = QVector<QRect>(8);
    m_start = m_end = m_press = m_current = QPoint();
}

bool SelectionGeometry::press(const QPoint &pointer)
{
    if (m_state == Idle) {
        m_state = Selecting;
        m_start = pointer;
        return true;
    }
    if (m_state == Selecting)
        return false;
    // Handles are looked up first because their squares overlap the selection's edge, where a
    // press resizes instead of moving.
    const int handle = handleAt(pointer);
    if (handle == 0 && m_selection.contains(pointer)) {
        m_state = Moving;
        m_press = pointer;
        return true;
    }
    if (handle != 0) {
        m_state = Resizing;
        m_handle = handle;
        m_press = pointer;
        return true;
    }
    return false;
}

void SelectionGeometry::move(const QPoint &pointer)
{
    switch (m_state) {
    case Selecting:
        m_end = pointer;
        setSelection(span(m_start, m_end));
        break;
    case Moving:
        m_current = pointer;
        setSelection(movedSelection());
        break;
    case Resizing:
        m_current = pointer;
        setSelection(resizedSelection());
        break;
    default:
        break;
    }
}

bool SelectionGeometry::release(const QPoint &pointer)
{
    switch (m_state) {
    case Selecting:
        m_state = Selected;
        m_end = pointer;
        // A click without a move still gives a selection, of one pixel by one.
        settle(span(m_start, m_end));
        return true;
    case Moving:
        m_state = Moved;
        m_current = pointer;
        settle(movedSelection());
        return true;
    case Resizing:
        m_state = Resized;
        m_current = pointer;
        settle(resizedSelection());
        return true;
    default:
        return false;
    }
}

bool SelectionGeometry::isSettled() const
{
    return m_state == Selected || m_state == Moved || m_state == Resized;
}

bool SelectionGeometry::canSave() const
{
    // Relies on the order of the enumerators: states from Moving on count, so a settled selection
    // being dragged again can be saved too.
    return m_state == Selected || m_state >= Moving;
}

int SelectionGeometry::handleAt(const QPoint &pointer) const
{
    if (m_state == Idle || m_state == Selecting)
        return 0;
    // Where squares overlap on a small selection, the lowest number wins.
    for (int i = 0; i < m_handles.size(); ++i) {
        if (m_handles.at(i).contains(pointer))
            return i + 1;
    }
    return 0;
}

Qt::CursorShape SelectionGeometry::handleCursor(int handle)
{
    switch (handle) {
    case 1:
    case 5:
        return Qt::SizeFDiagCursor;
    case 3:
    case 7:
        return Qt::SizeBDiagCursor;
    case 2:
    case 6:
        return Qt::SizeVerCursor;
    case 4:
    case 8:
        return Qt::SizeHorCursor;
    default:
        return Qt::BitmapCursor;
    }
}

Qt::CursorShape SelectionGeometry::cursorAt(const QPoint &pointer) const
{
    switch (m_state) {
    case Idle:
    case Selecting:
        return Qt::CrossCursor;
    case Moving:
        return Qt::OpenHandCursor;
    case Resizing:
        return handleCursor(m_handle);
    default:
        if (m_selection.contains(pointer))
            return Qt::OpenHandCursor;
        return handleCursor(handleAt(pointer));
    }
}

QPoint SelectionGeometry::buttonPosition(Button button) const
{
    const QPoint br = m_selection.bottomRight();
    static const int offsets[] = {162, 108, 54};
    // The buttons start at the selection's last row, 54 apart: with the right edge at 299 their x
    // is 137, 191 and 245.
    return QPoint(br.x() - offsets[button], br.y());
}

// Shifts the rectangle by the travel since the press, held within the bounds. With the left edge
// at 100 and a press at 150, a pointer at 30 would put the edge at -20, so the pointer is taken as
// 50 and the edge lands on 0. The press lies inside the selection, so abs() is its distance from
// that edge.
QRect SelectionGeometry::movedSelection() const
{
    const QRect r = span(m_start, m_end);
    const QPoint br = r.bottomRight();
    const QPoint p = m_press;
    QPoint c = m_current;
    const bool pastLeft = m_current.x() + r.x() - p.x() < 0;
    const bool pastTop = m_current.y() + r.y() - p.y() < 0;
    const bool pastRight = m_width < m_current.x() + br.x() - p.x();
    const bool pastBottom = m_height < m_current.y() + br.y() - p.y();
    if (pastLeft)
        c.setX(std::abs(r.x() - p.x()));
    if (pastTop)
        c.setY(std::abs(r.y() - p.y()));
    if (pastRight)
        c.setX(m_width + p.x() - br.x());
    if (pastBottom)
        c.setY(m_height + p.y() - br.y());
    return r.translated(c - p);
}

// A corner handle spans from the opposite corner to the pointer; a side handle changes one axis
// and may cross the opposite side. For handle 4 with the left edge at 100, a pointer at 250 gives
// x 100 and width 150, one at 60 gives x 60 and width 40. Unlike span(), a side handle can give a
// size of 0.
QRect SelectionGeometry::resizedSelection() const
{
    const QRect r = span(m_start, m_end);
    const QPoint c = m_current;
    switch (m_handle) {
    case 1:
        return span(r.bottomRight(), c);
    case 2: {
        const int y = qMin(c.y(), r.bottom());
        return QRect(r.x(), y, r.width(), distance(y, c.y(), r.bottom()));
    }
    case 3:
        return span(r.bottomLeft(), c);
    case 4: {
        const int x = qMin(r.x(), c.x());
        return QRect(x, r.y(), distance(x, r.x(), c.x()), r.height());
    }
    case 5:
        return span(r.topLeft(), c);
    case 6: {
        const int y = qMin(r.y(), c.y());
        return QRect(r.x(), y, r.width(), distance(y, c.y(), r.y()));
    }
    case 7:
        return span(c, r.topRight());
    case 8: {
        const int x = qMin(r.right(), c.x());
        return QRect(x, r.y(), distance(x, r.right(), c.x()), r.height());
    }
    default:
        return r;
    }
}

void SelectionGeometry::setSelection(const QRect &selection)
{
    m_selection = selection;
    m_handles = handleSquaresOf(selection);
}

void SelectionGeometry::settle(const QRect &selection)
{
    setSelection(selection);
    m_start = selection.topLeft();
    // bottomRight() is the last pixel inside, so one is added for span() to return the same
    // rectangle: columns 100 to 299 are stored as 100 and 300, again a width of 200.
    m_end = selection.bottomRight() + QPoint(1, 1);
}
