import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"
import "../chat"
import "../contacts"
import "../groups"
import "../transfers"
import "../settings"
import "../apps"
import Lumora.Models 1.0
import "../search"

// The main window's content: the top bar, the page tabs with their lists, and the chat.
// Pages are added to the tabs and the stack side by side; part of them come from others.
Item {
    id: view
    property var window
    property var signInController
    property var session: signInController ? signInController.session : null
    // Signing in again is under way (the road's progress shows below the top bar).
    property bool relogging: false
    signal signOutRequested()
    signal switchUserRequested()
    signal reloginRequested()
    signal aboutRequested()
    signal quitRequested()

    // The message search shows in place of the chat.
    property bool searching: false
    function showSearch(key, title) {
        messageSearch.setChat(key, title)
        messageSearch.refreshChoices()
        if (tabs.currentIndex > 2)
            tabs.currentIndex = 0
        searching = true
        searchPage.focusField()
    }
    function openChat(key, title, isGroup) {
        searching = false
        chats.open(key, title, isGroup)
        if (tabs.currentIndex > 2)
            tabs.currentIndex = 0
        chatPane.focusComposer()
    }
    // The list the search narrows on the current tab.
    function searchedList() {
        return [conversationList, contactList, groupList][tabs.currentIndex] || null
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TopBar {
            Layout.fillWidth: true
            window: view.window
            userName: view.session ? view.session.displayName : ""
            signature: profile.signature
            signatureOwner: view.session ? view.session.userId : ""
            connectionState: view.signInController ? view.signInController.connectionState : SignIn.Offline
            onSignatureEdited: profile.saveSignature(text, owner)
            onSignOutRequested: view.signOutRequested()
            onSwitchUserRequested: view.switchUserRequested()
            onReloginRequested: view.reloginRequested()
            onAboutRequested: view.aboutRequested()
            onQuitRequested: view.quitRequested()
        }

        Pane {
            objectName: "reloginBar"
            Layout.fillWidth: true
            visible: view.relogging
            padding: Theme.gap * 0.5
            leftPadding: Theme.em
            background: Rectangle { color: Theme.accentLight }
            RowLayout {
                anchors.fill: parent
                spacing: Theme.gap
                BusyIndicator {
                    running: view.relogging
                    Layout.preferredWidth: Theme.em * 1.2
                    Layout.preferredHeight: Theme.em * 1.2
                    Accessible.ignored: true
                }
                Label {
                    Layout.fillWidth: true
                    text: qsTr("正在重新登录…")
                    color: Theme.accentDark
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                }
            }
        }

        Label {
            Layout.fillWidth: true
            visible: profile.errorText.length > 0
            text: profile.errorText
            color: Theme.danger
            padding: Theme.gap * 0.5
            leftPadding: Theme.em
            background: Rectangle { color: "#FDECEC" }
        }

        SplitView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            orientation: Qt.Horizontal

            Pane {
                // Narrower in a small window, so the chat beside it keeps room for its tools.
                SplitView.preferredWidth: Math.round(Math.min(Theme.em * 19.5, Math.max(SplitView.minimumWidth, view.width * 0.36)))
                // Never narrower than its six tabs side by side.
                SplitView.minimumWidth: Math.ceil(Math.max(Theme.em * 12, tabs.tabsImplicitWidth))
                SplitView.maximumWidth: Theme.em * 28
                padding: 0
                background: Rectangle { color: Theme.pane }

                ColumnLayout {
                    anchors.fill: parent
                    spacing: 0

                    TabBar {
                        id: tabs
                        Layout.fillWidth: true
                        // What the six labels need side by side: the side bar is never narrower.
                        readonly property real tabsImplicitWidth: {
                            var sum = spacing * Math.max(0, count - 1)
                            for (var i = 0; i < contentChildren.length; ++i)
                                sum += contentChildren[i].implicitWidth
                            return sum
                        }
                        palette.window: Theme.pane
                        palette.dark: Theme.hover
                        palette.mid: Theme.line
                        palette.brightText: Theme.textSoft
                        SideTab { text: qsTr("会话")
                            UnreadBadge { count: conversations.totalUnread; anchors.right: parent.right; anchors.top: parent.top; anchors.margins: 2 } }
                        SideTab { text: qsTr("联系人") }
                        SideTab { text: qsTr("群组") }
                        SideTab { text: qsTr("应用") }
                        SideTab { text: qsTr("传输")
                            UnreadBadge { count: transfers.model.runningCount; anchors.right: parent.right; anchors.top: parent.top; anchors.margins: 2 } }
                        SideTab { text: qsTr("设置") }
                    }

                    SearchField {
                        id: search
                        // Conversations, contacts and groups can be searched.
                        visible: tabs.currentIndex < 3
                        Layout.fillWidth: true
                        Layout.margins: Theme.gap
                        onTextChanged: {
                            conversations.model.query = tabs.currentIndex === 0 ? text : ""
                            contacts.model.query = tabs.currentIndex === 1 ? text : ""
                            groups.model.query = tabs.currentIndex === 2 ? text : ""
                            // The messages that hold the text show beside the conversations.
                            if (tabs.currentIndex === 0 && (text.length > 0 || view.searching)) {
                                messageSearch.setChat("", "")
                                messageSearch.text = text
                                view.searching = text.length > 0
                            }
                        }
                        Connections { target: tabs; function onCurrentIndexChanged() { search.clear() } }
                        // Enter opens the best match, with the keyboard in its chat; Down goes to the list.
                        onAccepted: { var list = view.searchedList(); if (list) list.openFirst() }
                        Keys.onDownPressed: { var list = view.searchedList(); if (list) list.focusFirst() }
                    }

                    StackLayout {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        currentIndex: tabs.currentIndex

                        ConversationList {
                            id: conversationList
                            controller: conversations
                            currentKey: chats.currentKey
                            onChatRequested: view.openChat(key, title, isGroup)
                        }
                        ContactList {
                            id: contactList
                            controller: contacts
                            onChatRequested: view.openChat(node, name, false)
                        }
                        GroupList {
                            id: groupList
                            controller: groups
                            onChatRequested: view.openChat(jid, name, true)
                            onCreateRequested: {
                                createGroup.people = view.contactPeople()
                                createGroup.open()
                            }
                        }
                        AppList { session: view.session }
                        // The transfers and the settings show on the right; the side says so.
                        Item {
                            Label {
                                anchors.centerIn: parent
                                width: parent.width - Theme.em * 2
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                text: transfers.model.runningCount > 0 ? qsTr("%1 个传输进行中").arg(transfers.model.runningCount)
                                                                        : qsTr("没有进行中的传输")
                                color: Theme.textFaint
                            }
                        }
                        Item {
                            Label {
                                anchors.centerIn: parent
                                width: parent.width - Theme.em * 2
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                text: qsTr("设置的更改会立即保存")
                                color: Theme.textFaint
                            }
                        }
                    }
                }
            }

            Item {
                SplitView.fillWidth: true
                SplitView.minimumWidth: Theme.em * 20
                // The tabs of part two show their page here instead of the chat.
                readonly property int page: tabs.currentIndex
                EmptyChat { anchors.fill: parent; visible: !chats.current && parent.page < 3 && !view.searching }
                AppsHint { anchors.fill: parent; visible: parent.page === 3 }
                TransferCentre { anchors.fill: parent; visible: parent.page === 4 }
                SettingsPage { anchors.fill: parent; visible: parent.page === 5; signInController: view.signInController; onAboutRequested: view.aboutRequested() }
                SearchPage {
                    id: searchPage
                    anchors.fill: parent
                    visible: view.searching && parent.page < 3
                    search: messageSearch
                    onCloseRequested: { view.searching = false; if (chats.current) chatPane.focusComposer() }
                }
                ChatPane {
                    id: chatPane
                    anchors.fill: parent
                    visible: !!chats.current && parent.page < 3 && !view.searching
                    controller: chats
                    draftStore: drafts
                    owned: chats.currentIsGroup && groups.isOwned(chats.currentKey)
                    onMembersRequested: { members.mode = "list"; members.people = view.groupPeople(); members.open() }
                    onAddMembersRequested: { members.mode = "add"; members.people = groups.addable(chats.currentKey); members.open() }
                    onRemoveMembersRequested: { members.mode = "remove"; members.people = groups.removable(chats.currentKey); members.open() }
                    onLeaveRequested: {
                        var jid = chats.currentKey
                        confirmGroup.ask(qsTr("退出群组"), qsTr("确定退出群组“%1”吗？退出后将不再收到该群的消息。").arg(chats.currentTitle),
                                         qsTr("退出"), function() { groups.leave(jid) })
                    }
                    onDismissRequested: {
                        var jid = chats.currentKey
                        confirmGroup.ask(qsTr("解散群组"), qsTr("确定解散群组“%1”吗？所有成员都将被移出，群组不能恢复。").arg(chats.currentTitle),
                                         qsTr("解散"), function() { groups.dismiss(jid) })
                    }
                }
            }
        }
    }

    function contactPeople() { return contacts.people() }
    function groupPeople() { return groups.members(chats.currentKey) }

    UpdateOffer {}
    CreateGroupDialog {
        id: createGroup
        parent: Overlay.overlay
        controller: groups
    }
    MembersDialog {
        id: members
        parent: Overlay.overlay
        onConfirmed: {
            var jid = chats.currentKey
            if (mode === "add")
                groups.addMembers(jid, ids, names)
            else if (mode === "remove")
                confirmGroup.ask(qsTr("移除成员"), qsTr("确定将%1移出本群吗？").arg(names.join("、")),
                                 qsTr("移除"), function() { groups.removeMembers(jid, ids, names) })
        }
    }
    ConfirmDialog {
        id: confirmGroup
        parent: Overlay.overlay
    }
    Connections {
        target: groups
        function onCreated(jid, name) { view.openChat(jid, name, true) }
    }
    Connections {
        target: messageSearch
        function onResultOpened(key) {
            view.searching = false
            tabs.currentIndex = 0
            chatPane.focusComposer()
        }
    }
    // Ctrl+F searches the open chat (every conversation when none is open).
    Shortcut {
        sequence: StandardKey.Find
        onActivated: view.showSearch(chats.currentKey, chats.currentTitle)
    }
}
