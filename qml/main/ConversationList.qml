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
    // Run by the keyboard: Tab reaches the list, the arrows move its current row, Enter opens it.
    activeFocusOnTab: true
    keyNavigationEnabled: true
    highlight: ListFocusFrame {}
    // The frame jumps to the current row: a highlight animated after it would be set off
    // again each time a conversation moves to the top, and keep the scene drawing.
    highlightMoveDuration: 0
    highlightResizeDuration: 0
    Keys.onReturnPressed: openCurrent()
    Keys.onEnterPressed: openCurrent()
    function openCurrent() { if (currentItem) currentItem.clicked() }
    // The keyboard comes from the search: the first row is the current one.
    function focusFirst() {
        if (count > 0)
            currentIndex = 0
        forceActiveFocus(Qt.TabFocusReason)
    }
    // Opens the first row (the search's best match); false when the list is empty.
    function openFirst() {
        if (count === 0)
            return false
        currentIndex = 0
        openCurrent()
        return true
    }
    delegate: ConversationDelegate {
        current: key === list.currentKey
        onClicked: list.chatRequested(key, title, isGroup)
    }

    Label {
        anchors.centerIn: parent
        visible: list.count === 0
        color: Theme.textFaint
        // While the search filters the list, an empty list means no conversation matched.
        text: list.controller && list.controller.model && list.controller.model.query.length > 0
              ? qsTr("没有匹配的会话") : qsTr("还没有会话")
    }
}
