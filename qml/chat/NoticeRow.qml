import QtQuick 2.15

import "../common"

// A group notice (members invited, removed, the group left): a quiet centred line.
Item {
    id: row
    required property int index
    required property string text
    required property bool showDay
    required property string dayText
    property real listWidth: ListView.view ? ListView.view.width : 400

    width: listWidth
    implicitHeight: column.implicitHeight + Theme.gap
    Accessible.role: Accessible.ListItem
    Accessible.name: text
    Accessible.description: qsTr("已接收")

    Column {
        id: column
        width: parent.width
        Loader {
            active: row.showDay
            visible: active
            width: parent.width
            sourceComponent: DaySeparator { text: row.dayText }
        }
        Text {
            width: Math.min(implicitWidth, parent.width - Theme.em * 2)
            anchors.horizontalCenter: parent.horizontalCenter
            text: row.text
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.textFaint
            font.pixelSize: Theme.em * 0.65
            font.family: Theme.fontFamily
        }
    }
}
