import QtQuick 2.15
import QtTest 1.15
import "../../../qml/chat"

// A group chat's title: its actions side by side where there is room, one menu where the
// chat is narrow, so neither the title nor an action is cut.
Item {
    id: top
    width: 900
    height: 100

    ChatHeader {
        id: header
        width: top.width
        title: "项目组"
        isGroup: true
        owned: false
        property var asked: []
        onMembersRequested: asked.push("members")
        onLeaveRequested: asked.push("leave")
    }

    TestCase {
        name: "ChatHeader"
        when: windowShown

        function test_actionsFitTheWidth_data() {
            return [
                { tag: "wide", width: 900, compact: false },
                { tag: "narrow", width: 330, compact: true }
            ]
        }

        function test_actionsFitTheWidth(data) {
            top.width = data.width
            waitForRendering(header)
            var menu = findChild(header, "groupActionsMenu")
            compare(menu.visible, data.compact)
            var leave = findChild(header, "groupAction_leave")
            compare(leave !== null, !data.compact)
            if (!data.compact) {
                // Every action inside the header.
                var right = leave.mapToItem(header, leave.width, 0).x
                verify(right <= header.width, "an action reaches past the header: " + right)
                verify(!findChild(header, "groupAction_dismiss").enabled)
            } else {
                verify(menu.mapToItem(header, menu.width, 0).x <= header.width)
            }
        }

        function test_actionsReachTheChat() {
            top.width = 900
            header.asked = []
            mouseClick(findChild(header, "groupAction_members"))
            top.width = 330
            waitForRendering(header)
            header.act("leave")
            compare(header.asked, ["members", "leave"])
        }
    }
}
