/*
 * Fits window rectangles into a screen area; placed() centres a size and leaves the rest to
 * kept().
 */
#include "web/rules/windowgeometry.h"

#include <QtGlobal>

namespace WindowGeometry {

QRect kept(const QRect &wanted, const QRect &area)
{
    if (area.isEmpty())
        return wanted;
    // The size is settled first: a width of 1200 in an area of 1000 becomes 1000, leaving x only
    // area.left().
    const int width = qBound(1, wanted.width(), area.width());
    const int height = qBound(1, wanted.height(), area.height());
    const int x = qBound(area.left(), wanted.x(), area.left() + area.width() - width);
    const int y = qBound(area.top(), wanted.y(), area.top() + area.height() - height);
    return QRect(x, y, width, height);
}

QRect placed(const QSize &size, const QRect &area, const QPoint &centre)
{
    QRect rect(QPoint(0, 0), size);
    rect.moveCenter(centre);
    return kept(rect, area);
}

} // namespace WindowGeometry
