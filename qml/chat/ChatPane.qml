import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"
import Lumora.Models 1.0

// The open chat: title, messages, and the message being written.
Page {
    id: pane
    property var controller // the chats
    property bool owned: false
    property var draftStore: null // the drafts of the conversations
    property alias composer: composer
    signal membersRequested()
    signal addMembersRequested()
    signal removeMembersRequested()
    signal leaveRequested()
    signal dismissRequested()

    readonly property string peer: controller ? controller.currentKey : ""

    background: Rectangle { color: Theme.window }

    // The keyboard goes to the message box (a chat was opened).
    function focusComposer() { Qt.callLater(function() { composer.input.forceActiveFocus() }) }
    // Scrolls the messages by pages (negative: towards older ones).
    function scrollMessages(pages) {
        var top = messages.originY
        var bottom = Math.max(top, messages.originY + messages.contentHeight - messages.height)
        messages.contentY = Math.max(top, Math.min(bottom, messages.contentY + pages * messages.height * 0.9))
    }

    // A chat opened at a found message shows that message in the middle.
    function showFocused() {
        var uuid = pane.controller ? pane.controller.focusUuid : ""
        var row = uuid.length && messages.model ? messages.model.rowOf(uuid) : -1
        if (row >= 0)
            messages.positionViewAtIndex(row, ListView.Center)
    }
    Connections {
        target: pane.controller
        function onFocusUuidChanged() { Qt.callLater(pane.showFocused) }
    }

    // Files dropped anywhere on the chat are sent to it.
    DropArea {
        anchors.fill: parent
        z: 10
        keys: ["text/uri-list"]
        onDropped: if (pane.peer.length && drop.hasUrls) { transfers.sendFiles(drop.urls, pane.peer); drop.acceptProposedAction() }
        Rectangle {
            anchors.fill: parent
            visible: parent.containsDrag
            color: "#330099FF"
            border.color: Theme.accent
            Label { anchors.centerIn: parent; text: qsTr("松开鼠标发送文件"); color: Theme.accentDark; font.pixelSize: Theme.em * 1.2 }
        }
    }
    // The peer's presence (a one-to-one chat) and whether the chat connection is lost.
    PresenceWatch { id: presence; node: pane.controller && !pane.controller.currentIsGroup ? pane.peer : "" }
    PictureViewer { id: pictureViewer }
    TextViewer { id: textViewer }

    header: ChatHeader {
        title: pane.controller ? pane.controller.currentTitle : ""
        isGroup: pane.controller ? pane.controller.currentIsGroup : false
        owned: pane.owned
        presenceShown: presence.node.length > 0
        peerOnline: presence.online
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
            onViewRequested: pictureViewer.show(path)
            onWholeTextRequested: textViewer.show(messages.model.wholeTextParts(uuid))
            // Reached by Tab: PageUp/PageDown page through it, Ctrl+Home/End go to the oldest
            // and the newest message.
            activeFocusOnTab: true
            Keys.onPressed: {
                if (event.key === Qt.Key_PageUp) {
                    pane.scrollMessages(-1)
                } else if (event.key === Qt.Key_PageDown) {
                    pane.scrollMessages(1)
                } else if (event.key === Qt.Key_Home && (event.modifiers & Qt.ControlModifier)) {
                    // The oldest row is the list's last; the top also shows its day.
                    messages.positionViewAtEnd()
                    messages.contentY = messages.originY
                } else if (event.key === Qt.Key_End && (event.modifiers & Qt.ControlModifier)) {
                    messages.positionViewAtBeginning()
                } else {
                    return
                }
                event.accepted = true
            }
            Rectangle {
                anchors.fill: parent
                z: 3
                color: "transparent"
                border.width: 2
                border.color: Theme.accent
                visible: messages.activeFocus
            }
            // A chat without a message yet says so instead of showing a blank page.
            Label {
                parent: messages
                anchors.centerIn: parent
                width: parent.width - Theme.em * 4
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                visible: messages.count === 0 && !!messages.model && !messages.model.loadingOlder
                text: qsTr("还没有消息，发一条打个招呼吧")
                color: Theme.textFaint
            }
        }

        // While the chat connection is down: what is sent now waits for it.
        Pane {
            Layout.fillWidth: true
            visible: presence.connectionLost
            padding: Theme.gap * 0.6
            background: Rectangle { color: "#FFF4D6"; Rectangle { width: parent.width; height: 1; color: Theme.line } }
            Accessible.role: Accessible.AlertMessage
            Accessible.name: lostText.text
            Label {
                id: lostText
                width: parent.width
                wrapMode: Text.Wrap
                text: qsTr("连接已断开，消息将在恢复后发送")
                color: "#7A5B00"
            }
        }
        CaptureOffer { Layout.fillWidth: true; peer: pane.peer }
        // A capture or a paste that failed says so where the picture would have been offered.
        Pane {
            objectName: "captureError"
            Layout.fillWidth: true
            visible: capture.errorText.length > 0
            padding: Theme.gap * 0.5
            leftPadding: Theme.em
            background: Rectangle { color: "#FDECEC" }
            RowLayout {
                anchors.fill: parent
                spacing: Theme.gap
                Label {
                    Layout.fillWidth: true
                    text: capture.errorText
                    color: Theme.danger
                    wrapMode: Text.Wrap
                }
                ToolButton {
                    text: "✕"
                    Accessible.name: qsTr("关闭提示")
                    Accessible.role: Accessible.Button
                    onClicked: capture.dismissError()
                }
            }
        }
        RecordingBar { Layout.fillWidth: true }

        Composer {
            id: composer
            Layout.fillWidth: true
            canNudge: pane.controller ? !pane.controller.currentIsGroup : false
            nudgeReady: pane.controller ? pane.controller.nudgeReady : true
            draftKey: pane.peer
            drafts: pane.draftStore
            submit: function(text) {
                if (!pane.controller.send(text))
                    return false
                messages.positionViewAtBeginning()
                return true
            }
            sendable: function(text) { return !!pane.controller && pane.controller.canSend(text) }
            onNudgeRequested: pane.controller.nudge()
            onPageRequested: pane.scrollMessages(pages)
            toolsExtra: ChatTools { peer: pane.peer }
            pasteImage: function() { return pane.peer.length > 0 && capture.pasteImage(pane.peer) }
        }
    }
}
