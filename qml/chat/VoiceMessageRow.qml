import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"
import Lumora.Models 1.0
import Lumora.Transfers 1.0

// A voice message: its length and a play or stop button with the progress of playback;
// one voice plays at a time. A received one is fetched when its row first appears.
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
    readonly property bool playing: voice.playingUuid === uuid
    property bool triedHere: false

    width: listWidth
    implicitHeight: column.implicitHeight + Theme.gap
    Accessible.role: Accessible.ListItem
    Accessible.name: qsTr("语音") + " " + info.seconds + qsTr("秒")
    Accessible.description: stateText.description

    RowStateText { id: stateText; deliveryState: row.deliveryState; outgoing: row.outgoing }

    Column {
        id: column
        width: parent.width
        spacing: Theme.gap * 0.4
        AttachmentHeader { width: parent.width; showDay: row.showDay; dayText: row.dayText; showSender: row.showSender; senderName: row.senderName }

        Pane {
            x: row.outgoing ? parent.width - width - Theme.em * 0.8 : Theme.em * 0.8
            width: Math.min(row.listWidth * 0.6, Theme.em * 9 + row.info.seconds * Theme.em * 0.2)
            padding: Theme.gap * 0.6
            background: Rectangle { radius: Theme.radius; color: row.outgoing ? Theme.accentLight : Theme.pane; border.color: Theme.line }
            ColumnLayout {
                width: parent.width
                spacing: Theme.gap * 0.3
                RowLayout {
                    Layout.fillWidth: true
                    Button {
                        text: row.playing ? qsTr("停止") : qsTr("播放")
                        Accessible.name: row.playing ? "停止" : "播放"
                        Accessible.role: Accessible.Button
                        enabled: row.localPath.length > 0
                        onClicked: row.triedHere = !voice.play(row.uuid, row.localPath)
                    }
                    Label {
                        Layout.fillWidth: true
                        text: (row.info.seconds > 0 ? row.info.seconds + "\"" : "") + "  " + row.timeText
                        color: Theme.textSoft
                    }
                }
                ProgressBar {
                    Layout.fillWidth: true
                    visible: row.playing
                    from: 0
                    to: Math.max(1, voice.playDurationMs)
                    value: voice.playedMs
                    Accessible.role: Accessible.ProgressBar
                    Accessible.name: qsTr("播放进度")
                }
                TransferProgress { Layout.fillWidth: true; transfer: row.transfer }
                Label {
                    visible: row.triedHere && voice.errorText.length > 0
                    text: voice.errorText
                    color: Theme.danger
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
