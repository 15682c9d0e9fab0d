import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"

// The open chat's title and, for a group, its member actions.
Pane {
    id: header
    property string title
    property bool isGroup: false
    property bool owned: false
    // A one-to-one chat shows whether the peer is online.
    property bool presenceShown: false
    property bool peerOnline: false
    signal membersRequested()
    signal addMembersRequested()
    signal removeMembersRequested()
    signal leaveRequested()
    signal dismissRequested()

    padding: Theme.gap
    leftPadding: Theme.em
    background: Rectangle { color: Theme.pane; Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.line } }

    RowLayout {
        anchors.fill: parent
        spacing: Theme.gap
        PresenceMark {
            visible: header.presenceShown
            online: header.peerOnline
            who: header.title
        }
        // Text, not Label: a Label sets its own role once a screen reader is on.
        Text {
            Layout.fillWidth: true
            text: header.title
            elide: Text.ElideRight
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: Theme.em * 0.95
            font.bold: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Repeater {
            model: header.isGroup && !header.compact ? header.actions : []
            delegate: ToolButton {
                required property var modelData
                objectName: "groupAction_" + modelData.act
                text: modelData.label
                enabled: header.allowed(modelData.act)
                font.pixelSize: Theme.em * 0.7
                Accessible.name: modelData.label
                Accessible.role: Accessible.Button
                onClicked: header.act(modelData.act)
            }
        }
        // Where the chat is narrow, the group's actions are one menu.
        ToolButton {
            id: more
            objectName: "groupActionsMenu"
            visible: header.isGroup && header.compact
            text: qsTr("群操作 ▾")
            font.pixelSize: Theme.em * 0.7
            Accessible.name: qsTr("群操作")
            Accessible.role: Accessible.ButtonMenu
            onClicked: actionMenu.open()
            Menu {
                id: actionMenu
                y: more.height
                MenuItem { text: header.actions[0].label; onTriggered: header.act("members") }
                MenuItem { text: header.actions[1].label; onTriggered: header.act("add") }
                MenuItem { text: header.actions[2].label; enabled: header.allowed("remove"); onTriggered: header.act("remove") }
                MenuItem { text: header.actions[3].label; onTriggered: header.act("leave") }
                MenuItem { text: header.actions[4].label; enabled: header.allowed("dismiss"); onTriggered: header.act("dismiss") }
            }
        }
    }

    // The group actions side by side need this much room; below it they go into a menu.
    readonly property bool compact: width < Theme.em * 28
    readonly property var actions: [
        { label: qsTr("群成员"), act: "members" },
        { label: qsTr("添加成员"), act: "add" },
        { label: qsTr("移除成员"), act: "remove" },
        { label: qsTr("退出群组"), act: "leave" },
        { label: qsTr("解散群组"), act: "dismiss" }
    ]
    function allowed(action) { return action !== "dismiss" && action !== "remove" || header.owned }
    function act(action) {
        switch (action) {
        case "members": header.membersRequested(); break
        case "add": header.addMembersRequested(); break
        case "remove": header.removeMembersRequested(); break
        case "leave": header.leaveRequested(); break
        case "dismiss": header.dismissRequested(); break
        }
    }
}
