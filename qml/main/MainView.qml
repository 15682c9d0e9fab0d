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
import "../search"

// The main window's content: the top bar, the page tabs with their lists, and the chat.
// Pages are added to the tabs and the stack side by side; part of them come from others.
Item {
    id: view
    property var window
    property var signInController
    property var session: signInController ? signInController.session : null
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
            connectionState: view.signInController ? view.signInController.connectionState : "离线"
            onSignatureEdited: profile.saveSignature(text, owner)
            onSignOutRequested: view.signOutRequested()
            onSwitchUserRequested: view.switchUserRequested()
            onReloginRequested: view.reloginRequested()
            onAboutRequested: view.aboutRequested()
            onQuitRequested: view.quitRequested()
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
                SplitView.preferredWidth: Theme.em * 19.5
                SplitView.minimumWidth: Theme.em * 13
                SplitView.maximumWidth: Theme.em * 28
                padding: 0
                background: Rectangle { color: Theme.pane }

                ColumnLayout {
                    anchors.fill: parent
                    spacing: 0

                    TabBar {
                        id: tabs
                        Layout.fillWidth: true
                        palette.window: Theme.pane
                        palette.dark: Theme.hover
                        palette.mid: Theme.line
                        palette.brightText: Theme.textSoft
                        TabButton { text: qsTr("会话"); width: Math.max(implicitWidth, tabs.width / 6); leftPadding: 2; rightPadding: 2; Accessible.name: qsTr("会话"); Accessible.role: Accessible.PageTab; Accessible.onPressAction: tabs.currentIndex = TabBar.index
                            UnreadBadge { count: conversations.totalUnread; anchors.right: parent.right; anchors.top: parent.top; anchors.margins: 2 } }
                        TabButton { text: qsTr("联系人"); width: Math.max(implicitWidth, tabs.width / 6); leftPadding: 2; rightPadding: 2; Accessible.name: qsTr("联系人"); Accessible.role: Accessible.PageTab; Accessible.onPressAction: tabs.currentIndex = TabBar.index }
                        TabButton { text: qsTr("群组"); width: Math.max(implicitWidth, tabs.width / 6); leftPadding: 2; rightPadding: 2; Accessible.name: qsTr("群组"); Accessible.role: Accessible.PageTab; Accessible.onPressAction: tabs.currentIndex = TabBar.index }
                        TabButton { text: qsTr("应用"); width: Math.max(implicitWidth, tabs.width / 6); leftPadding: 2; rightPadding: 2; Accessible.name: qsTr("应用"); Accessible.role: Accessible.PageTab; Accessible.onPressAction: tabs.currentIndex = TabBar.index }
                        TabButton { text: qsTr("传输"); width: Math.max(implicitWidth, tabs.width / 6); leftPadding: 2; rightPadding: 2; Accessible.name: qsTr("传输"); Accessible.role: Accessible.PageTab; Accessible.onPressAction: tabs.currentIndex = TabBar.index
                            UnreadBadge { count: transfers.model.runningCount; anchors.right: parent.right; anchors.top: parent.top; anchors.margins: 2 } }
                        TabButton { text: qsTr("设置"); width: Math.max(implicitWidth, tabs.width / 6); leftPadding: 2; rightPadding: 2; Accessible.name: qsTr("设置"); Accessible.role: Accessible.PageTab; Accessible.onPressAction: tabs.currentIndex = TabBar.index }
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
                        Item {}
                        Item {}
                    }
                }
            }

            Item {
                SplitView.fillWidth: true
                // The tabs of part two show their page here instead of the chat.
                readonly property int page: tabs.currentIndex
                EmptyChat { anchors.fill: parent; visible: !chats.current && parent.page < 3 && !view.searching }
                AppsHint { anchors.fill: parent; visible: parent.page === 3 }
                TransferCentre { anchors.fill: parent; visible: parent.page === 4 }
                SettingsPage { anchors.fill: parent; visible: parent.page === 5; signInController: view.signInController }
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
                    onAddMembersRequested: { members.mode = "add"; members.people = view.peopleNotInGroup(); members.open() }
                    onRemoveMembersRequested: { members.mode = "remove"; members.people = view.groupPeople().filter(function(p) { return !p.self }); members.open() }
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
    function peopleNotInGroup() {
        var inGroup = {}
        groups.members(chats.currentKey).forEach(function(p) { inGroup[p.userId] = true })
        return contactPeople().filter(function(p) { return !inGroup[p.userId] })
    }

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
