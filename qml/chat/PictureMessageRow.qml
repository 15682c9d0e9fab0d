import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15
import "../common"
import Lumora.Models 1.0
import Lumora.Transfers 1.0

// A picture message: a thumbnail from the cache, decoded off the GUI thread at the size it
// is shown; a received picture is fetched when its row first appears. A click opens the
// full-size viewer.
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
    signal resendRequested(string uuid)
    property real listWidth: ListView.view ? ListView.view.width : 400
    // The attachment, where it is and its transfer: roles that change with the data. A
    // received one is fetched by the model when its row is first shown.
    required property var attachment
    required property string localPath
    required property var transfer
    readonly property var info: attachment
    // The thumbnail's box, from the size the server read, so the row does not jump.
    readonly property real side: Theme.em * 12
    readonly property real boxWidth: info.width > 0 && info.height > 0 ? Math.min(side, side * info.width / Math.max(info.width, info.height)) : side
    readonly property real boxHeight: info.width > 0 && info.height > 0 ? Math.min(side, side * info.height / Math.max(info.width, info.height)) : side * 0.75
    signal viewRequested(string path)

    width: listWidth
    implicitHeight: column.implicitHeight + Theme.gap
    Accessible.role: Accessible.ListItem
    Accessible.name: info.name.length ? qsTr("图片 %1").arg(info.name) : qsTr("图片")
    Accessible.description: stateText.description


    RowStateText { id: stateText; deliveryState: row.deliveryState; outgoing: row.outgoing }

    Column {
        id: column
        width: parent.width
        spacing: Theme.gap * 0.4
        AttachmentHeader { width: parent.width; showDay: row.showDay; dayText: row.dayText; showSender: row.showSender; senderName: row.senderName }

        Pane {
            x: row.outgoing ? parent.width - width - Theme.em * 0.8 : Theme.em * 0.8
            padding: Theme.gap * 0.5
            background: Rectangle { radius: Theme.radius; color: Theme.pane; border.color: Theme.line }
            ColumnLayout {
                spacing: Theme.gap * 0.4
                Item {
                    Layout.preferredWidth: row.boxWidth
                    Layout.preferredHeight: row.boxHeight
                    Image {
                        id: thumbnail
                        anchors.fill: parent
                        asynchronous: true
                        cache: false
                        fillMode: Image.PreserveAspectFit
                        sourceSize.width: Math.ceil(row.boxWidth * Screen.devicePixelRatio)
                        sourceSize.height: Math.ceil(row.boxHeight * Screen.devicePixelRatio)
                        source: transfers.thumbnailSource(row.localPath)
                        Accessible.role: Accessible.Graphic
                        Accessible.name: row.Accessible.name
                    }
                    Rectangle {
                        anchors.fill: parent
                        visible: thumbnail.status !== Image.Ready
                        color: Theme.hover
                        radius: Theme.radius
                        Label {
                            anchors.centerIn: parent
                            color: Theme.textFaint
                            text: thumbnail.status === Image.Error ? qsTr("图片无法显示") : qsTr("图片")
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: thumbnail.status === Image.Ready
                        cursorShape: Qt.PointingHandCursor
                        onClicked: row.viewRequested(row.localPath)
                    }
                }
                TransferProgress { Layout.fillWidth: true; Layout.maximumWidth: row.boxWidth; transfer: row.transfer }
                Label {
                    text: row.timeText + (stateText.shown.length ? "  " + stateText.shown : "")
                    color: Theme.textFaint
                    font.pixelSize: Theme.em * 0.7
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
