import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"
import Lumora.Models 1.0
import Lumora.Transfers 1.0

// A file message: name, size and an icon by type, the transfer's progress while it is
// sent or fetched, and open file, open folder and save as once it is on this computer.
Item {
    id: row
    required property string uuid
    required property string text
    required property string payload
    required property string senderName
    required property bool outgoing
    required property int deliveryState
    required property string failReason
    required property bool canResend
    required property string timeText
    required property bool showDay
    required property string dayText
    required property bool showSender
    required property var sendTime
    // The attachment, where it is and its transfer: roles that change with the data.
    required property var attachment
    required property string localPath
    required property var transfer
    property real listWidth: ListView.view ? ListView.view.width : 400
    readonly property var info: attachment
    signal resendRequested(string uuid)

    // Our own files open from where they were sent; received ones once they are fetched
    // (at once when they are already on this computer).
    function open(folder) { ListView.view.model.openAttachment(uuid, folder) }

    // Why opening it did nothing, when no program could open it.
    property string openError: ""
    Connections {
        target: transfers
        function onOpenFailed(path, uuid, text) { if (uuid === row.uuid) row.openError = text }
    }

    width: listWidth
    implicitHeight: column.implicitHeight + Theme.gap
    Accessible.role: Accessible.ListItem
    Accessible.name: info.sizeText.length ? qsTr("文件 %1，%2").arg(info.name).arg(info.sizeText)
                                          : qsTr("文件 %1").arg(info.name)
    Accessible.description: stateText.description

    RowStateText { id: stateText; deliveryState: row.deliveryState; outgoing: row.outgoing }

    Column {
        id: column
        width: parent.width
        spacing: Theme.gap * 0.4
        AttachmentHeader { width: parent.width; showDay: row.showDay; dayText: row.dayText; showSender: row.showSender; senderName: row.senderName }

        Pane {
            id: bubble
            x: row.outgoing ? parent.width - width - Theme.em * 0.8 : Theme.em * 0.8
            width: Math.min(row.listWidth * 0.7, Theme.em * 20)
            padding: Theme.gap
            background: Rectangle { radius: Theme.radius; color: Theme.pane; border.color: Theme.line }

            ColumnLayout {
                width: parent.width
                spacing: Theme.gap * 0.5
                RowLayout {
                    spacing: Theme.gap
                    Layout.fillWidth: true
                    FileTypeIcon { name: row.info.name }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label { Layout.fillWidth: true; text: row.info.name; elide: Text.ElideMiddle; color: Theme.text }
                        Label { text: row.info.sizeText + "  " + row.timeText + (stateText.shown.length ? "  " + stateText.shown : ""); color: Theme.textFaint; font.pixelSize: Theme.em * 0.7 }
                    }
                }
                TransferProgress { Layout.fillWidth: true; transfer: row.transfer }
                Label {
                    Layout.fillWidth: true
                    visible: row.openError.length > 0
                    text: row.openError
                    wrapMode: Text.Wrap
                    color: Theme.danger
                    font.pixelSize: Theme.em * 0.7
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: Theme.gap * 0.5
                    Button {
                        flat: true
                        text: qsTr("打开文件")
                        Accessible.name: qsTr("打开文件")
                        Accessible.role: Accessible.Button
                        enabled: row.outgoing || !row.transfer || row.transfer.state !== TransferItem.Running
                        onClicked: { row.openError = ""; row.open(false) }
                    }
                    Button {
                        flat: true
                        visible: row.localPath.length > 0
                        text: qsTr("打开文件夹")
                        Accessible.name: qsTr("打开文件夹")
                        Accessible.role: Accessible.Button
                        onClicked: { row.openError = ""; row.open(true) }
                    }
                    Button {
                        flat: true
                        visible: row.localPath.length > 0 && !!row.transfer
                        text: qsTr("另存为")
                        Accessible.name: qsTr("另存为")
                        Accessible.role: Accessible.Button
                        onClicked: transfers.saveAs(row.transfer.transferId)
                    }
                    Button {
                        flat: true
                        visible: !row.outgoing && row.localPath.length === 0 && !row.transfer
                        text: qsTr("下载")
                        Accessible.name: qsTr("下载")
                        Accessible.role: Accessible.Button
                        onClicked: row.ListView.view.model.fetchAttachment(row.uuid)
                    }
                }
            }
        }

        Loader {
            active: row.canResend
            visible: active
            width: parent.width - Theme.em * 0.8
            sourceComponent: Item {
                implicitHeight: offer.implicitHeight
                ResendOffer {
                    id: offer
                    anchors.right: parent.right
                    reason: row.failReason
                    unconfirmed: row.deliveryState === ChatRow.Unconfirmed
                    // An upload that did not finish is tried again; a message the server
                    // returned goes out again with the file it already has.
                    onResendRequested: {
                        if (row.transfer && row.transfer.state !== TransferItem.Done)
                            transfers.retry(row.transfer.transferId)
                        else
                            row.resendRequested(row.uuid)
                    }
                }
            }
        }
    }
}
