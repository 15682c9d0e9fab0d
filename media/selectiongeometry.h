#pragma once

#include <QPoint>
#include <QRect>
#include <QVector>
#include <Qt>

// The rectangle the user drags out, moves and resizes on the capture window, with its
// eight handles, the cursor it asks for and where its boxes and buttons go. No widgets:
// the capture window feeds it pointer positions and paints what it says.
class SelectionGeometry
{
public:
    enum State {
        Idle = 0,      // no selection; the cursor box follows the pointer
        Selecting = 1, // dragging out a new selection
        Selected = 2,
        Moving = 4,
        Moved = 5,
        Resizing = 6,
        Resized = 7,
    };
    enum Button { Confirm, SaveAs, Cancel };

    static constexpr int HandleSize = 6;
    static constexpr int ButtonWidth = 54;
    static constexpr int ButtonHeight = 32;
    static constexpr int SizeBoxWidth = 100;
    static constexpr int SizeBoxHeight = 60;
    static constexpr int CursorBoxWidth = 300;
    static constexpr int CursorBoxHeight = 100;

    // The rectangle spanned by two corners; a width or height of 0 becomes 1. Corners too
    // far apart for an int give the longest rectangle that still has int edges.
    static QRect span(const QPoint &p, const QPoint &q);
    // How far apart a and b are, for a rectangle starting at from: bounded so that no edge
    // overflows.
    static int distance(int from, int a, int b);
    // The eight handle squares of a selection, clockwise from the top left.
    static QVector<QRect> handleSquaresOf(const QRect &selection);
    // The size box: above the selection when there is room, else inside its top.
    static QRect sizeBoxFor(const QRect &selection);

    // The area a moved selection must stay within, from (0, 0).
    void setBounds(int width, int height);
    void clear();

    // Pointer events of the left button; moves also arrive without a button.
    // press() is true when it began a drag (the buttons must hide); release() is true
    // when it settled a selection (the buttons must show).
    bool press(const QPoint &pointer);
    void move(const QPoint &pointer);
    bool release(const QPoint &pointer);

    State state() const { return m_state; }
    int handle() const { return m_handle; }
    QRect selection() const { return m_selection; }
    QPoint startPoint() const { return m_start; }
    QPoint endPoint() const { return m_end; }

    // A selection is on screen (every state but Idle).
    bool isShown() const { return m_state != Idle; }
    // A selection exists and no drag is going on.
    bool isSettled() const;
    // The selection may be saved (any state after the first drag ended).
    bool canSave() const;

    QVector<QRect> handleSquares() const { return m_handles; }
    // The number (1 to 8) of the first handle under the pointer, or 0.
    int handleAt(const QPoint &pointer) const;
    // The cursor for the pointer after a move; Qt::BitmapCursor asks for the image cursor
    // shown off every handle.
    Qt::CursorShape cursorAt(const QPoint &pointer) const;
    static Qt::CursorShape handleCursor(int handle);

    QRect sizeBox() const { return sizeBoxFor(m_selection); }
    QPoint buttonPosition(Button button) const;

private:
    QRect movedSelection() const;
    QRect resizedSelection() const;
    void setSelection(const QRect &selection);
    void settle(const QRect &selection);

    State m_state = Idle;
    int m_handle = 0;
    QRect m_selection;
    QVector<QRect> m_handles = QVector<QRect>(8);
    QPoint m_start;
    QPoint m_end;
    QPoint m_press;
    QPoint m_current;
    int m_width = 0;
    int m_height = 0;
};
