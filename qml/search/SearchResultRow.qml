import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"

// One found message: who wrote it, when, and its text with the matches marked. A found file
// that is on this computer can be opened, or its folder shown, as in the transfer centre.
ItemDelegate {
    id: row
    required property int index
    required property string uuid
    required property string senderName
    required property string marked
    required property string plain
    required property string kind
    required property string timeText
    readonly property bool attached: (kind === "file" || kind === "image") && typeof transfers !== "undefined"
    // The message's transfer, looked up again when it begins, ends or moves its file.
    property var item: attached ? transfers.item(uuid) : null
    Connections {
        target: row.attached ? transfers : null
        function onTransferChanged(changed) { if (changed === row.uuid) row.item = transfers.item(row.uuid) }
    }
    readonly property bool canOpen: !!item && item.canOpen
    signal openRequested(int index)

    objectName: "searchResult"
    width: ListView.view ? ListView.view.width : implicitWidth
    Accessible.role: Accessible.ListItem
    Accessible.name: senderName + "：" + plain.substring(0, 200)
    Accessible.onPressAction: row.openRequested(index)
    onClicked: row.openRequested(index)
    Keys.onReturnPressed: row.openRequested(index)
    Keys.onEnterPressed: row.openRequested(index)
    background: Rectangle { color: row.activeFocus ? Theme.selected : row.hovered ? Theme.hover : Theme.pane }

    contentItem: RowLayout {
        spacing: Theme.gap
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Theme.gap * 0.3
            RowLayout {
                Layout.fillWidth: true
                Label { text: row.senderName; color: Theme.textSoft; font.pixelSize: Theme.em * 0.7; Layout.fillWidth: true; elide: Text.ElideRight }
                Label { text: row.timeText; color: Theme.textFaint; font.pixelSize: Theme.em * 0.6 }
            }
            Label {
                Layout.fillWidth: true
                text: (row.kind === "file" ? qsTr("[文件] ") : row.kind === "image" ? qsTr("[图片] ") : "") + row.marked
                textFormat: Text.StyledText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        Button {
            flat: true
            visible: row.canOpen
            text: qsTr("打开文件")
            Accessible.name: qsTr("打开文件")
            Accessible.role: Accessible.Button
            onClicked: transfers.openFile(row.item.transferId)
        }
        Button {
            flat: true
            visible: row.canOpen
            text: qsTr("打开文件夹")
            Accessible.name: qsTr("打开文件夹")
            Accessible.role: Accessible.Button
            onClicked: transfers.openFolder(row.item.transferId)
        }
    }
}
