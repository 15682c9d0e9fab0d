import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"

// One conversation: who, the last message, when, and how many are unread.
ItemDelegate {
    id: row
    required property int index
    required property string key
    required property string title
    required property bool isGroup
    required property string preview
    required property string timeText
    required property int unread
    property bool current: false

    width: ListView.view ? ListView.view.width : implicitWidth
    highlighted: current
    Accessible.role: Accessible.ListItem
    Accessible.onPressAction: row.clicked()
    Accessible.name: title
    Accessible.description: unread > 0 ? qsTr("未读 %1").arg(unread) : ""
    background: Rectangle { color: row.current ? Theme.selected : row.hovered ? Theme.hover : Theme.pane }

    contentItem: RowLayout {
        spacing: Theme.gap
        Avatar {
            name: row.title
            group: row.isGroup
            UnreadBadge { count: row.unread; anchors.right: parent.right; anchors.top: parent.top; anchors.rightMargin: -width * 0.3; anchors.topMargin: -height * 0.3 }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Theme.gap * 0.3
            RowLayout {
                Layout.fillWidth: true
                Label { text: row.title; Layout.fillWidth: true; elide: Text.ElideRight; font.bold: row.unread > 0 }
                Label { text: row.timeText; color: Theme.textFaint; font.pixelSize: Theme.em * 0.6 }
            }
            Label {
                Layout.fillWidth: true
                text: row.preview
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
                color: Theme.textSoft
                font.pixelSize: Theme.em * 0.7
            }
        }
    }
}
