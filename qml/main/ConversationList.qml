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
    // The open chat is marked by its delegate; the list's own highlight would be animated
    // after the current item each time a conversation moves to the top.
    highlightFollowsCurrentItem: false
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
