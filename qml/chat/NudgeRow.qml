import QtQuick 2.15

import "../common"

// A nudge: a centred line saying who shook whom.
Item {
    id: row
    required property int index
    required property string senderName
    required property bool outgoing
    required property int deliveryState
    required property string timeText
    required property bool showDay
    required property string dayText
    property real listWidth: ListView.view ? ListView.view.width : 400

    width: listWidth
    implicitHeight: column.implicitHeight + Theme.gap
    Accessible.role: Accessible.ListItem
    Accessible.name: qsTr("抖一抖")
    Accessible.description: stateText.description

    RowStateText { id: stateText; deliveryState: row.deliveryState; outgoing: row.outgoing }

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
            anchors.horizontalCenter: parent.horizontalCenter
            text: (row.outgoing ? qsTr("你发送了一个抖一抖") : qsTr("%1 给你发送了一个抖一抖").arg(row.senderName)) + "  " + row.timeText
            color: Theme.accentDark
            font.pixelSize: Theme.em * 0.7
            font.family: Theme.fontFamily
        }
    }
}
