import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"
import "../chat"
import Lumora.Transfers 1.0

// One upload or download of the transfer centre: name, direction, state and progress, and
// what can be done with it now.
ItemDelegate {
    id: row
    required property var item
    required property string fileName
    required property int direction
    required property bool canOpen
    required property string openError
    width: ListView.view ? ListView.view.width : implicitWidth
    padding: Theme.gap
    Accessible.role: Accessible.ListItem
    Accessible.name: fileName
    // The state in the scene's language, read aloud with the row.
    readonly property string stateWords: item.state === TransferItem.Done ? qsTr("已完成")
        : item.state === TransferItem.Cancelled ? qsTr("已取消")
        : item.state === TransferItem.Failed ? qsTr("失败") : qsTr("进行中")
    Accessible.description: stateWords
    background: Rectangle { color: row.hovered ? Theme.hover : Theme.pane; Rectangle { width: parent.width; height: 1; anchors.bottom: parent.bottom; color: Theme.line } }

    contentItem: RowLayout {
        spacing: Theme.gap
        FileTypeIcon { name: row.fileName }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Theme.gap * 0.3
            RowLayout {
                Layout.fillWidth: true
                Label { Layout.fillWidth: true; text: row.fileName; elide: Text.ElideMiddle; color: Theme.text }
                Label {
                    text: (row.direction === TransferItem.Upload ? qsTr("上传") : row.direction === TransferItem.Download ? qsTr("下载") : qsTr("网页下载")) + " · " + row.stateWords
                    color: row.item.state === TransferItem.Failed ? Theme.danger : Theme.textSoft
                    font.pixelSize: Theme.em * 0.75
                }
            }
            TransferProgress { Layout.fillWidth: true; transfer: row.item }
            Label {
                Layout.fillWidth: true
                visible: row.openError.length > 0
                text: row.openError
                wrapMode: Text.Wrap
                color: Theme.danger
                font.pixelSize: Theme.em * 0.75
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            Label {
                visible: row.item.state === TransferItem.Done
                text: row.item.sizeText
                color: Theme.textFaint
                font.pixelSize: Theme.em * 0.7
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
        Button {
            flat: true
            text: qsTr("移除")
            Accessible.name: qsTr("从列表移除")
            Accessible.role: Accessible.Button
            onClicked: transfers.remove(row.item.transferId)
        }
    }
}
