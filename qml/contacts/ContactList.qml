import QtQuick 2.15
import QtQuick.Controls 2.15
import "../common"

// The organisation's users, one section per department; a click opens the chat.
ListView {
    id: list
    property var controller // the contacts
    signal chatRequested(string node, string name)

    model: controller ? controller.model : null
    clip: true
    Accessible.role: Accessible.List
    Accessible.name: qsTr("联系人")
    ScrollBar.vertical: ScrollBar {}
    // Run by the keyboard: Tab reaches the list, the arrows move its current row, Enter opens it.
    activeFocusOnTab: true
    keyNavigationEnabled: true
    highlight: ListFocusFrame {}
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
    section.property: "dept"
    section.criteria: ViewSection.FullString
    section.delegate: Pane {
        id: header
        required property string section
        width: ListView.view.width
        padding: Theme.gap * 0.6
        leftPadding: Theme.em
        background: Rectangle { color: Theme.window }
        Label { text: header.section.length > 0 ? header.section : qsTr("未分组"); color: Theme.textSoft; font.pixelSize: Theme.em * 0.7 }
    }
    delegate: ContactDelegate {
        onClicked: list.chatRequested(node, name)
    }

    Label {
        anchors.centerIn: parent
        visible: list.count === 0
        width: parent.width * 0.8
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: Theme.textFaint
        text: list.controller && list.controller.loading ? qsTr("正在读取联系人…")
            : list.controller && list.controller.errorText.length > 0 ? list.controller.errorText
            : qsTr("没有联系人")
    }
}
