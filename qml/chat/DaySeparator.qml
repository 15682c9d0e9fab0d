import QtQuick 2.15
import QtQuick.Controls 2.15
import "../common"

// The day a run of messages was sent, above its first message.
Item {
    property string text
    implicitHeight: label.implicitHeight + Theme.gap * 2
    implicitWidth: label.implicitWidth

    Label {
        id: label
        anchors.centerIn: parent
        text: parent.text
        color: Theme.textFaint
        font.pixelSize: Theme.em * 0.65
        padding: Theme.gap * 0.5
        leftPadding: Theme.gap
        rightPadding: Theme.gap
        background: Rectangle { radius: height / 2; color: "#E9EDF2" }
        Accessible.ignored: true
    }
}
