import QtQuick 2.15
import QtQuick.Controls 2.15
import "../common"

// A file, picture or voice message, shown by its name until their own rows draw them.
Item {
    id: row
    required property int index
    required property string kind
    required property string text
    required property string senderName
    required property bool outgoing
    required property int deliveryState
    required property string timeText
    required property bool showDay
    required property string dayText
    required property bool showSender
    property real listWidth: ListView.view ? ListView.view.width : 400

    width: listWidth
    implicitHeight: column.implicitHeight + Theme.gap
    Accessible.role: Accessible.ListItem
    Accessible.name: text.length > 0 ? text : label.text
    Accessible.description: stateText.description

    RowStateText { id: stateText; deliveryState: row.deliveryState; outgoing: row.outgoing }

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
        Label { visible: row.showSender; text: row.senderName; x: Theme.em * 0.8; color: Theme.textSoft; font.pixelSize: Theme.em * 0.7 }
        Label {
            id: label
            x: row.outgoing ? parent.width - width - Theme.em * 0.8 : Theme.em * 0.8
            padding: Theme.gap
            text: (row.kind === "image" ? qsTr("[图片]") : row.kind === "voice" ? qsTr("[语音]") : qsTr("[文件]")) + " " + row.text + "  " + row.timeText
            background: Rectangle { radius: Theme.radius; color: Theme.pane; border.color: Theme.line }
        }
    }
}
