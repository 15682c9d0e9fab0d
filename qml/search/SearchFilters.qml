import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"

// The filters of the message search: a conversation, a sender, groups only, files only and
// a range of days.
Flow {
    id: filters
    property var search // the message search
    spacing: Theme.gap

    ComboBox {
        id: chatChoice
        objectName: "searchChat"
        Accessible.name: qsTr("会话")
        // The first choice is every conversation; the one searched stays listed.
        model: {
            var list = [{ key: "", title: qsTr("全部会话") }]
            var seen = {}
            var chats = filters.search ? filters.search.chats : []
            if (filters.search && filters.search.chatKey.length) {
                list.push({ key: filters.search.chatKey, title: filters.search.chatTitle })
                seen[filters.search.chatKey] = true
            }
            for (var i = 0; i < chats.length; ++i)
                if (!seen[chats[i].key])
                    list.push({ key: chats[i].key, title: chats[i].title || chats[i].key })
            return list
        }
        textRole: "title"
        currentIndex: {
            if (!filters.search)
                return 0
            for (var i = 0; i < model.length; ++i)
                if (model[i].key === filters.search.chatKey)
                    return i
            return 0
        }
        onActivated: filters.search.setChat(model[index].key, index > 0 ? model[index].title : "")
        onPressedChanged: if (pressed) filters.search.refreshChoices()
    }
    ComboBox {
        objectName: "searchSender"
        Accessible.name: qsTr("发送人")
        model: {
            var list = [{ node: "", name: qsTr("全部发送人") }]
            var people = filters.search ? filters.search.people : []
            for (var i = 0; i < people.length; ++i)
                list.push({ node: people[i].node, name: people[i].name || people[i].node })
            return list
        }
        textRole: "name"
        currentIndex: {
            if (!filters.search)
                return 0
            for (var i = 0; i < model.length; ++i)
                if (model[i].node === filters.search.sender)
                    return i
            return 0
        }
        onActivated: filters.search.sender = model[index].node
        onPressedChanged: if (pressed) filters.search.refreshChoices()
    }
    // A box follows the search's value, and the search follows the box however it is
    // checked (a click, the keyboard, a screen reader's toggle).
    CheckBox {
        id: groupsOnly
        objectName: "searchGroupsOnly"
        text: qsTr("只看群聊")
        Accessible.name: qsTr("只看群聊")
        Accessible.role: Accessible.CheckBox
        // Screen readers press or toggle; both change the box.
        Accessible.onPressAction: toggle()
        Accessible.onToggleAction: toggle()
        checked: filters.search ? filters.search.groupsOnly : false
        onCheckedChanged: if (filters.search && filters.search.groupsOnly !== checked) filters.search.groupsOnly = checked
    }
    CheckBox {
        id: filesOnly
        objectName: "searchFilesOnly"
        text: qsTr("只看文件")
        Accessible.name: qsTr("只看文件")
        Accessible.role: Accessible.CheckBox
        // Screen readers press or toggle; both change the box.
        Accessible.onPressAction: toggle()
        Accessible.onToggleAction: toggle()
        checked: filters.search ? filters.search.filesOnly : false
        onCheckedChanged: if (filters.search && filters.search.filesOnly !== checked) filters.search.filesOnly = checked
    }
    Connections {
        target: filters.search
        function onQueryChanged() {
            groupsOnly.checked = filters.search.groupsOnly
            filesOnly.checked = filters.search.filesOnly
        }
    }
    TextField {
        objectName: "searchFrom"
        placeholderText: qsTr("开始日期")
        Accessible.name: qsTr("开始日期")
        width: Theme.em * 6.5
        selectByMouse: true
        text: filters.search ? filters.search.fromDate : ""
        onTextEdited: filters.search.fromDate = text
    }
    TextField {
        objectName: "searchTo"
        placeholderText: qsTr("结束日期")
        Accessible.name: qsTr("结束日期")
        width: Theme.em * 6.5
        selectByMouse: true
        text: filters.search ? filters.search.toDate : ""
        onTextEdited: filters.search.toDate = text
    }
}
