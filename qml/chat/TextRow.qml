import QtQuick 2.15
import QtQuick.Controls 2.15
import "../common"
import Lumora.Models 1.0

// A text message: a bubble on the right for our own, on the left with the sender's name
// for others; a failed or not confirmed one says why and offers to send it again. Kept
// light: plain Text items, and the day separator and the resend offer made only for the rows
// that show them.
Item {
    id: row
    required property int index
    required property string uuid
    required property string text
    required property string senderName
    required property bool outgoing
    required property int deliveryState
    required property string failReason
    required property bool canResend
    required property string timeText
    required property bool showDay
    required property string dayText
    required property bool showSender
    // The text is the beginning of a longer one: 显示全部 opens all of it.
    required property bool textCut
    property real listWidth: ListView.view ? ListView.view.width : 400
    readonly property real side: Theme.em * 0.8
    // A readable line: most of a narrow list, never wider than about 36 characters.
    readonly property real maxText: Math.min(listWidth * 0.62, Theme.em * 36)
    signal resendRequested(string uuid)
    signal wholeTextRequested(string uuid)

    width: listWidth
    height: column.height + Theme.gap
    Accessible.role: Accessible.ListItem
    // Read aloud with who wrote it.
    Accessible.name: qsTr("%1：%2").arg(outgoing ? qsTr("我") : senderName).arg(text)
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

        Text {
            visible: row.showSender
            text: row.senderName
            x: row.side
            color: Theme.textSoft
            font.family: Theme.fontFamily
            font.pixelSize: Theme.em * 0.7
        }

        Item {
            width: parent.width
            height: bubble.height

            Rectangle {
                id: bubble
                x: row.outgoing ? parent.width - width - row.side : row.side
                width: Math.max(body.width, more.active ? more.width : 0) + Theme.em
                height: body.height + (more.active ? more.height : 0) + Theme.em * 0.6
                radius: Theme.radius * 1.5
                color: row.outgoing ? Theme.ownBubble : Theme.peerBubble
                border.color: row.outgoing ? "transparent" : Theme.line

                Text {
                    id: body
                    x: Theme.em * 0.5
                    y: Theme.em * 0.3
                    width: Math.min(implicitWidth, row.maxText)
                    text: row.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: row.outgoing ? "white" : Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.em * 0.8
                }

                Loader {
                    id: more
                    active: row.textCut
                    x: Theme.em * 0.5
                    anchors.top: body.bottom
                    sourceComponent: Button {
                        text: qsTr("显示全部")
                        flat: true
                        font.pixelSize: Theme.em * 0.7
                        palette.buttonText: row.outgoing ? "white" : Theme.accent
                        Accessible.name: qsTr("显示全部")
                        Accessible.role: Accessible.Button
                        onClicked: row.wholeTextRequested(row.uuid)
                    }
                }
            }

            Column {
                id: meta
                anchors.bottom: bubble.bottom
                x: row.outgoing ? bubble.x - width - Theme.gap : bubble.x + bubble.width + Theme.gap
                Text {
                    anchors.right: row.outgoing ? parent.right : undefined
                    text: row.timeText
                    color: Theme.textFaint
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.em * 0.6
                }
                Text {
                    anchors.right: parent.right
                    visible: row.outgoing
                    text: stateText.shown
                    color: row.deliveryState === ChatRow.Delivered ? Theme.accent
                         : row.deliveryState === ChatRow.Failed ? Theme.danger : Theme.textFaint
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.em * 0.6
                }
            }

        }

        Loader {
            active: row.canResend
            visible: active
            width: parent.width - row.side
            sourceComponent: Item {
                implicitHeight: offer.implicitHeight
                ResendOffer {
                    id: offer
                    anchors.right: parent.right
                    reason: row.failReason
                    unconfirmed: row.deliveryState === ChatRow.Unconfirmed
                    onResendRequested: row.resendRequested(row.uuid)
                }
            }
        }
    }
}
