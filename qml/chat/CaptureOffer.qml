import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15
import "../common"

// A captured or pasted picture waiting in the chat input: send it or throw it away. Says
// also why a capture of this chat gave no picture.
Pane {
    id: offer
    property string peer
    readonly property bool offering: capture.offered && capture.offeredPeer === peer
    readonly property bool failed: capture.errorText.length > 0 && capture.errorPeer === peer
    visible: offering || failed
    padding: Theme.gap * 0.5
    background: Rectangle { color: Theme.accentLight }

    ColumnLayout {
        anchors.fill: parent
        Label {
            objectName: "captureError"
            Layout.fillWidth: true
            visible: offer.failed
            text: capture.errorText
            color: Theme.danger
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowLayout {
            Layout.fillWidth: true
            visible: offer.offering
            spacing: Theme.gap
            Image {
                Layout.preferredWidth: Theme.em * 6
                Layout.preferredHeight: Theme.em * 4
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                cache: false
                sourceSize.width: Math.ceil(Theme.em * 6 * Screen.devicePixelRatio)
                sourceSize.height: Math.ceil(Theme.em * 4 * Screen.devicePixelRatio)
                source: offer.offering ? transfers.thumbnailSource(capture.offeredPath) : ""
                Accessible.role: Accessible.Graphic
                Accessible.name: qsTr("待发送的图片")
            }
            Label { Layout.fillWidth: true; text: qsTr("发送这张图片？"); color: Theme.text }
            AccentButton { text: qsTr("发送图片"); onClicked: capture.send() }
            Button {
                text: qsTr("放弃")
                Accessible.name: qsTr("放弃")
                Accessible.role: Accessible.Button
                onClicked: capture.discard()
            }
        }
    }
}
