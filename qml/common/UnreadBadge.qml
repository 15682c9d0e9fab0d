import QtQuick 2.15
import "."

// The red count of unread messages; hidden at zero.
Rectangle {
    property int count: 0
    visible: count > 0
    implicitHeight: Theme.em * 1.1
    implicitWidth: Math.max(implicitHeight, label.implicitWidth + Theme.em * 0.6)
    radius: height / 2
    color: Theme.danger
    Accessible.ignored: true

    Text {
        id: label
        anchors.centerIn: parent
        text: count > 99 ? "99+" : count
        color: "white"
        font.family: Theme.fontFamily
        font.pixelSize: parent.height * 0.7
    }
}
