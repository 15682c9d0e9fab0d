#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a window goes on the screen.
namespace WindowGeometry {

// A window of size centred on centre, then moved (and where it is larger, shrunk) so that it
// lies wholly inside area, the screen's available geometry.
QRect placed(const QSize &size, const QRect &area, const QPoint &centre);

// A page's own geometry for its window kept inside area: its size and place where they fit,
// moved and shrunk where they do not.
QRect kept(const QRect &wanted, const QRect &area);

} // namespace WindowGeometry
