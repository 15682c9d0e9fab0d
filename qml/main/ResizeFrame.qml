import QtQuick 2.15
import QtQuick.Window 2.15

// The edges of the frameless main window: the resize cursor of each edge and corner, and
// resizing by dragging it.
Item {
    id: frame
    property var window
    property real edge: 6
    anchors.fill: parent

    Repeater {
        // Cursor codes 1 to 9 read row by row from the top-left corner, 5 being the inside.
        model: [
            { code: 1, edges: Qt.TopEdge | Qt.LeftEdge }, { code: 2, edges: Qt.TopEdge },
            { code: 3, edges: Qt.TopEdge | Qt.RightEdge }, { code: 4, edges: Qt.LeftEdge },
            { code: 6, edges: Qt.RightEdge }, { code: 7, edges: Qt.BottomEdge | Qt.LeftEdge },
            { code: 8, edges: Qt.BottomEdge }, { code: 9, edges: Qt.BottomEdge | Qt.RightEdge }
        ]
        delegate: MouseArea {
            required property var modelData
            readonly property int col: (modelData.code - 1) % 3
            readonly property int line: Math.floor((modelData.code - 1) / 3)
            x: col === 0 ? 0 : col === 1 ? frame.edge : frame.width - frame.edge
            y: line === 0 ? 0 : line === 1 ? frame.edge : frame.height - frame.edge
            width: col === 1 ? frame.width - 2 * frame.edge : frame.edge
            height: line === 1 ? frame.height - 2 * frame.edge : frame.edge
            hoverEnabled: true
            property point start
            property rect startGeometry
            property bool manual: false
            onEntered: if (typeof Resize !== "undefined") Resize.setMyCursor(modelData.code)
            onExited: if (typeof Resize !== "undefined" && !pressed) Resize.setMyCursor(5)
            onPressed: {
                // As for the top bar's move: on Wayland the compositor keeps the release.
                if (Qt.platform.pluginName.indexOf("wayland") === 0
                        && frame.window.startSystemResize(modelData.edges)) {
                    mouse.accepted = false
                    return
                }
                manual = !frame.window.startSystemResize(modelData.edges)
                var global = mapToGlobal(mouse.x, mouse.y)
                start = Qt.point(global.x, global.y)
                startGeometry = Qt.rect(frame.window.x, frame.window.y, frame.window.width, frame.window.height)
            }
            onReleased: { manual = false; if (typeof Resize !== "undefined") Resize.setMyCursor(5) }
            // Without a window manager that resizes, the window follows the mouse itself.
            onPositionChanged: {
                if (!manual || !pressed)
                    return
                var global = mapToGlobal(mouse.x, mouse.y)
                var dx = global.x - start.x, dy = global.y - start.y
                var w = frame.window, g = startGeometry
                if (modelData.edges & Qt.LeftEdge) {
                    var nw = Math.max(w.minimumWidth, g.width - dx)
                    w.x = g.x + g.width - nw; w.width = nw
                }
                if (modelData.edges & Qt.RightEdge)
                    w.width = Math.max(w.minimumWidth, g.width + dx)
                if (modelData.edges & Qt.TopEdge) {
                    var nh = Math.max(w.minimumHeight, g.height - dy)
                    w.y = g.y + g.height - nh; w.height = nh
                }
                if (modelData.edges & Qt.BottomEdge)
                    w.height = Math.max(w.minimumHeight, g.height + dy)
            }
        }
    }
}
