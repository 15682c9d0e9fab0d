import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"

// The open chat: title, messages, and the message being written.
Page {
    id: pane
    property var controller // the chats
    property bool owned: false
    property alias composer: composer
    signal membersRequested()
    signal addMembersRequested()
    signal removeMembersRequested()
    signal leaveRequested()
    signal dismissRequested()

    background: Rectangle { color: Theme.window }

    header: ChatHeader {
        title: pane.controller ? pane.controller.currentTitle : ""
        isGroup: pane.controller ? pane.controller.currentIsGroup : false
        owned: pane.owned
        onMembersRequested: pane.membersRequested()
        onAddMembersRequested: pane.addMembersRequested()
        onRemoveMembersRequested: pane.removeMembersRequested()
        onLeaveRequested: pane.leaveRequested()
        onDismissRequested: pane.dismissRequested()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        MessageList {
            id: messages
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: pane.controller ? pane.controller.current : null
            onResendRequested: pane.controller.resend(uuid)
        }

        Composer {
            id: composer
            Layout.fillWidth: true
            Layout.preferredHeight: Theme.em * 8
            canNudge: pane.controller ? !pane.controller.currentIsGroup : false
            onSendRequested: if (pane.controller.send(text)) messages.positionViewAtBeginning()
            onNudgeRequested: pane.controller.nudge()
        }
    }
}
