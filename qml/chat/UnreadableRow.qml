import QtQuick 2.15
import "../common"

// A message this client cannot read (a kind it does not know, or data it cannot use): one
// plain line that says so, under the sender's name, instead of an empty bubble.
Item {
    id: row
    required property string senderName
    required property string timeText
    required property bool showDay
    required property string dayText
    required property bool showSender
    required property bool outgoing
    property real listWidth: ListView.view ? ListView.view.width : 400
    readonly property real side: Theme.em * 0.8

    width: listWidth
    implicitHeight: column.implicitHeight + Theme.gap
    Accessible.role: Accessible.ListItem
    Accessible.name: qsTr("无法显示的消息")
    Accessible.description: qsTr("已接收")

    Column {
        id: column
        width: parent.width
        spacing: Theme.gap * 0.4
        Loader {
            active: row.showDay
            visible: active
            width: parent.width
            sourceComponent: DaySeparator { text: row.dayText }
        }
        Text {
            visible: row.showSender
            text: row.senderName
            x: row.side
            color: Theme.textSoft
            font.family: Theme.fontFamily
            font.pixelSize: Theme.em * 0.7
        }
        Text {
            x: row.outgoing ? parent.width - width - row.side : row.side
            width: Math.min(implicitWidth, parent.width - row.side * 2)
            text: qsTr("无法显示的消息") + "  " + row.timeText
            wrapMode: Text.Wrap
            color: Theme.textFaint
            font.italic: true
            font.family: Theme.fontFamily
            font.pixelSize: Theme.em * 0.75
        }
    }
}
