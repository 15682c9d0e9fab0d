import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15
import "../common"

// A captured or pasted picture waiting in the chat input: send it or throw it away.
Pane {
    id: offer
    property string peer
    visible: capture.offered && capture.offeredPeer === peer
    padding: Theme.gap * 0.5
    background: Rectangle { color: Theme.accentLight }

    RowLayout {
        anchors.fill: parent
        spacing: Theme.gap
        Image {
            Layout.preferredWidth: Theme.em * 6
            Layout.preferredHeight: Theme.em * 4
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            cache: false
            sourceSize.width: Math.ceil(Theme.em * 6 * Screen.devicePixelRatio)
            sourceSize.height: Math.ceil(Theme.em * 4 * Screen.devicePixelRatio)
            source: offer.visible ? transfers.thumbnailSource(capture.offeredPath) : ""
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
