import QtQuick 2.15
import QtTest 1.15
import "../../../qml/main"

// Conversation rows: the title as the name, the unread count as the description, and a
// click asking for that chat.
Item {
    width: 360
    height: 400

    ListModel {
        id: rows
        ListElement { key: "1001pq2"; title: "李四"; isGroup: false; preview: "你好"; timeText: "10:00"; unread: 3 }
        ListElement { key: "1700@conference"; title: "研发群"; isGroup: true; preview: "开会"; timeText: "昨天"; unread: 0 }
    }

    ConversationList {
        id: list
        anchors.fill: parent
        controller: ({ model: rows })
        currentKey: "1700@conference"
        property var asked: []
        onChatRequested: asked.push([key, title, isGroup])
    }

    TestCase {
        name: "ConversationList"
        when: windowShown

        function row(name) {
            var items = list.contentItem.children
            for (var i = 0; i < items.length; ++i)
                if (items[i].Accessible && items[i].Accessible.name === name)
                    return items[i]
            return null
        }

        function test_unreadInTheDescription() {
            tryVerify(function() { return row("李四") !== null })
            compare(row("李四").Accessible.description, "未读 3")
            compare(row("研发群").Accessible.description, "")
            rows.setProperty(0, "unread", 0)
            compare(row("李四").Accessible.description, "")
        }

        function test_currentIsHighlighted() {
            verify(row("研发群").current)
            verify(!row("李四").current)
        }

        function test_clickOpens() {
            list.asked = []
            mouseClick(row("研发群"))
            compare(list.asked, [["1700@conference", "研发群", true]])
        }

        function test_keyboardMovesAndOpens() {
            list.asked = []
            list.currentIndex = 0
            list.forceActiveFocus()
            keyClick(Qt.Key_Down)
            compare(list.currentIndex, 1)
            verify(list.highlightItem.visible, "the focused row is marked")
            keyClick(Qt.Key_Return)
            compare(list.asked, [["1700@conference", "研发群", true]])
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Enter)
            compare(list.asked[1], ["1001pq2", "李四", false])
            list.focus = false
            verify(!list.highlightItem.visible, "no mark without the focus")
        }

        function test_firstResultOpens() {
            list.asked = []
            list.currentIndex = 1
            verify(list.openFirst())
            compare(list.asked, [["1001pq2", "李四", false]])
        }
    }
}
