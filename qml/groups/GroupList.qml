import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"

// The groups the user is in, and the button to create one.
ColumnLayout {
    id: groupList
    property var controller // the groups
    signal chatRequested(string jid, string name)
    signal createRequested()
    spacing: 0
    function openFirst() { return list.openFirst() }
    function focusFirst() { list.focusFirst() }

    Button {
        Layout.fillWidth: true
        Layout.margins: Theme.gap
        text: qsTr("创建群组")
        Accessible.name: qsTr("创建群组")
        Accessible.role: Accessible.Button
        onClicked: groupList.createRequested()
    }

    ListView {
        id: list
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        model: groupList.controller ? groupList.controller.model : null
        Accessible.role: Accessible.List
        Accessible.name: qsTr("群组")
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
        delegate: GroupDelegate {
            onClicked: groupList.chatRequested(jid, name)
        }
        Label {
            anchors.centerIn: parent
            visible: list.count === 0
            color: Theme.textFaint
            text: qsTr("还没有群组")
        }
    }
}
