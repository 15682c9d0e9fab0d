import QtQuick 2.15
import "../common"

// The day a run of messages was sent, above its first message.
Item {
    property string text
    // A heading over the day's messages, so a screen reader can go from day to day.
    Accessible.role: Accessible.Heading
    Accessible.name: text
    Accessible.ignored: !visible
    implicitHeight: pill.height + Theme.gap * 2
    implicitWidth: pill.width

    Rectangle {
        id: pill
        anchors.centerIn: parent
        width: label.implicitWidth + Theme.em
        height: label.implicitHeight + Theme.gap
        radius: height / 2
        color: "#E9EDF2"
        Text {
            id: label
            anchors.centerIn: parent
            text: parent.parent.text
            color: Theme.textFaint
            font.family: Theme.fontFamily
            font.pixelSize: Theme.em * 0.65
        }
    }
}
