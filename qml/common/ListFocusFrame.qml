import QtQuick 2.15
import "."

// The highlight of a list run by the keyboard: a frame around the current row, shown while
// the list has the focus, drawn over the row's own background.
Rectangle {
    z: 2
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    radius: 2
    visible: !!(ListView.view && ListView.view.activeFocus)
}
