import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"
import "../common/MessageStates.js" as States

// A text message: a bubble on the right for our own, on the left with the sender's name
// for others; a failed one offers to send it again.
Item {
    id: row
    required property int index
    required property string uuid
    required property string text
    required property string senderName
    required property bool outgoing
    required property int deliveryState
    required property string timeText
    required property bool showDay
    required property string dayText
    required property bool showSender
    property real listWidth: ListView.view ? ListView.view.width : 400
    signal resendRequested(string uuid)

    width: listWidth
    implicitHeight: column.implicitHeight + Theme.gap
    Accessible.role: Accessible.ListItem
    Accessible.name: text
    Accessible.description: stateText.description

    RowStateText { id: stateText; deliveryState: row.deliveryState; outgoing: row.outgoing }

    Column {
        id: column
        width: parent.width
        spacing: Theme.gap * 0.4

        DaySeparator { visible: row.showDay; text: row.dayText; width: parent.width; height: visible ? implicitHeight : 0 }

        Label {
            visible: row.showSender
            text: row.senderName
            x: Theme.em * 0.8
            color: Theme.textSoft
            font.pixelSize: Theme.em * 0.7
            Accessible.ignored: true
        }

        Row {
            layoutDirection: row.outgoing ? Qt.RightToLeft : Qt.LeftToRight
            x: Theme.em * 0.8
            width: parent.width - Theme.em * 1.6
            spacing: Theme.gap

            Rectangle {
                id: bubble
                width: Math.min(body.implicitWidth, row.listWidth * 0.62) + Theme.em
                height: body.height + Theme.em * 0.6
                radius: Theme.radius * 1.5
                color: row.outgoing ? Theme.ownBubble : Theme.peerBubble
                border.color: row.outgoing ? "transparent" : Theme.line

                Text {
                    id: body
                    x: Theme.em * 0.5
                    y: Theme.em * 0.3
                    width: Math.min(implicitWidth, row.listWidth * 0.62)
                    text: row.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    renderType: Text.NativeRendering
                    color: row.outgoing ? "white" : Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.em * 0.8
                }
            }

            Column {
                anchors.bottom: bubble.bottom
                spacing: 0
                Label {
                    text: row.timeText
                    color: Theme.textFaint
                    font.pixelSize: Theme.em * 0.6
                    Accessible.ignored: true
                }
                Label {
                    visible: row.outgoing && row.deliveryState !== States.Failed
                    text: stateText.shown
                    color: row.deliveryState === States.Delivered ? Theme.accent : Theme.textFaint
                    font.pixelSize: Theme.em * 0.6
                    Accessible.ignored: true
                }
            }

            Button {
                visible: row.outgoing && row.deliveryState === States.Failed
                anchors.verticalCenter: bubble.verticalCenter
                text: qsTr("重新发送")
                flat: true
                palette.buttonText: Theme.danger
                font.pixelSize: Theme.em * 0.65
                Accessible.name: qsTr("重新发送")
                Accessible.role: Accessible.Button
                ToolTip.visible: hovered
                ToolTip.text: qsTr("发送失败，点击重新发送")
                onClicked: row.resendRequested(row.uuid)
            }
        }
    }
}
