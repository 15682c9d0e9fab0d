import QtQuick 2.15
import QtQuick.Controls 2.15
import "../common"

// The conversations, newest first.
ListView {
    id: list
    property var controller // the conversations
    property string currentKey
    signal chatRequested(string key, string title, bool isGroup)

    model: controller ? controller.model : null
    clip: true
    Accessible.role: Accessible.List
    Accessible.name: qsTr("会话")
    ScrollBar.vertical: ScrollBar {}
    delegate: ConversationDelegate {
        current: key === list.currentKey
        onClicked: list.chatRequested(key, title, isGroup)
    }

    Label {
        anchors.centerIn: parent
        visible: list.count === 0
        color: Theme.textFaint
        text: qsTr("还没有会话")
    }
}
