import QtQuick 2.15
import QtQuick.Controls 2.15
import "../common"

// The right pane before a chat is opened.
Rectangle {
    color: Theme.window
    Column {
        anchors.centerIn: parent
        spacing: Theme.gap
        Label { anchors.horizontalCenter: parent.horizontalCenter; text: "Lumora"; color: "#C5D3E0"; font.pixelSize: Theme.em * 2.4; font.bold: true }
        Label { anchors.horizontalCenter: parent.horizontalCenter; text: qsTr("选择一个会话或联系人开始聊天"); color: Theme.textFaint }
    }
}
