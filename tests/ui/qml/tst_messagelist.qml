import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15
import Lumora.Models 1.0
import "../../../qml/chat"

// The rows of a chat: one delegate per kind, the state words, why a message failed, and
// sending again.
Item {
    id: top
    width: 600
    height: 500

    ListModel {
        id: rows
        // Newest first, as the message model gives them.
        ListElement { uuid: "u9"; kind: "unreadable"; text: ""; payload: ""; senderName: "李四"; outgoing: false; deliveryState: ChatRow.Received; failReason: ""; canResend: false; timeText: "10:09"; showDay: false; dayText: "今天"; showSender: true; sendTime: 9; textCut: false }
        ListElement { uuid: "u8"; kind: "text"; text: "很长的日志开头"; payload: ""; senderName: "李四"; outgoing: false; deliveryState: ChatRow.Received; failReason: ""; canResend: false; timeText: "10:08"; showDay: false; dayText: "今天"; showSender: true; sendTime: 8; textCut: true }
        ListElement { uuid: "u7"; kind: "text"; text: "群里的"; payload: ""; senderName: "张三"; outgoing: true; deliveryState: ChatRow.PostedToRoom; failReason: ""; canResend: false; timeText: "10:07"; showDay: false; dayText: "今天"; showSender: false; sendTime: 7; textCut: false }
        ListElement { uuid: "u6"; kind: "text"; text: "没回执的"; payload: ""; senderName: "张三"; outgoing: true; deliveryState: ChatRow.Unconfirmed; failReason: ""; canResend: true; timeText: "10:06"; showDay: false; dayText: "今天"; showSender: false; sendTime: 6; textCut: false }
        ListElement { uuid: "u4"; kind: "text"; text: "发不出去"; payload: ""; senderName: "张三"; outgoing: true; deliveryState: ChatRow.Failed; failReason: "服务器退回了这条消息"; canResend: true; timeText: "10:04"; showDay: false; dayText: "今天"; showSender: false; sendTime: 4; textCut: false }
        ListElement { uuid: "u3"; kind: "nudge"; text: "抖一抖"; payload: ""; senderName: "李四"; outgoing: false; deliveryState: ChatRow.Received; failReason: ""; canResend: false; timeText: "10:03"; showDay: false; dayText: "今天"; showSender: false; sendTime: 3; textCut: false }
        ListElement { uuid: "u2"; kind: "notice"; text: "张三邀请李四加入了本群"; payload: ""; senderName: ""; outgoing: false; deliveryState: ChatRow.Received; failReason: ""; canResend: false; timeText: "10:02"; showDay: false; dayText: "今天"; showSender: false; sendTime: 2; textCut: false }
        ListElement { uuid: "u1"; kind: "text"; text: "第一行\n第二行 😀"; payload: ""; senderName: "李四"; outgoing: false; deliveryState: ChatRow.Received; failReason: ""; canResend: false; timeText: "10:01"; showDay: true; dayText: "今天"; showSender: true; sendTime: 1; textCut: false }
        ListElement { uuid: "u0"; kind: "text"; text: "已送达的"; payload: ""; senderName: "张三"; outgoing: true; deliveryState: ChatRow.Delivered; failReason: ""; canResend: false; timeText: "09:59"; showDay: true; dayText: "昨天"; showSender: false; sendTime: 0; textCut: false }
    }

    MessageList {
        id: list
        anchors.fill: parent
        model: rows
        property var resent: []
        onResendRequested: resent.push(uuid)
        property var wholeAsked: []
        onWholeTextRequested: wholeAsked.push(uuid)
    }

    TestCase {
        name: "MessageList"
        when: windowShown

        function rowNamed(name) {
            var items = list.contentItem.children
            for (var i = 0; i < items.length; ++i) {
                if (items[i].Accessible && items[i].Accessible.name === name)
                    return items[i]
            }
            return null
        }

        function findButton(item, label) {
            for (var i = 0; i < item.children.length; ++i) {
                var child = item.children[i]
                if (child.text === label && child.visible && child.clicked)
                    return child
                var inner = findButton(child, label)
                if (inner)
                    return inner
            }
            return null
        }

        function headings(item, found) {
            for (var i = 0; i < item.children.length; ++i) {
                var child = item.children[i]
                if (child.visible && child.Accessible.role === Accessible.Heading)
                    found.push(child.Accessible.name)
                headings(child, found)
            }
            return found
        }

        // A screen reader reads who wrote a received text, and each day separator as a
        // heading with its day.
        function test_rowsSayWhatTheyAre() {
            tryVerify(function() { return rowNamed("李四：第一行\n第二行 😀") !== null })
            verify(rowNamed("第一行\n第二行 😀") === null)
            verify(rowNamed("我：已送达的") !== null)
            verify(rowNamed("已送达的") === null)
            tryVerify(function() { return headings(list.contentItem, []).indexOf("昨天") >= 0 })
            compare(headings(list.contentItem, []).sort(), ["今天", "昨天"])
        }

        function test_eachKindHasItsRow() {
            tryVerify(function() { return rowNamed("抖一抖") !== null })
            verify(rowNamed("张三邀请李四加入了本群") !== null)
            verify(rowNamed("李四：第一行\n第二行 😀") !== null)
        }

        function findText(item, text) {
            for (var i = 0; i < item.children.length; ++i) {
                var child = item.children[i]
                if (child.text === text && child.visible)
                    return child
                var inner = findText(child, text)
                if (inner)
                    return inner
            }
            return null
        }

        function test_stateWords() {
            compare(rowNamed("我：发不出去").Accessible.description, "发送失败")
            compare(rowNamed("我：已送达的").Accessible.description, "已送达")
            compare(rowNamed("李四：第一行\n第二行 😀").Accessible.description, "已接收")
            compare(rowNamed("我：没回执的").Accessible.description, "未确认送达")
            // A room's echo is not a receipt of each member: it has a word of its own.
            compare(rowNamed("我：群里的").Accessible.description, "已发送到群")
            verify(findText(rowNamed("我：群里的"), "已送达") === null)
        }

        function test_failureSaysWhy() {
            verify(findText(rowNamed("我：发不出去"), "服务器退回了这条消息") !== null)
            verify(findText(rowNamed("我：没回执的"), "对方没有确认收到") !== null)
        }

        function test_notConfirmedOffersToSendAgain() {
            var button = findButton(rowNamed("我：没回执的"), "重新发送")
            verify(button !== null)
            list.resent = []
            mouseClick(button)
            compare(list.resent, ["u6"])
            verify(findButton(rowNamed("我：群里的"), "重新发送") === null)
        }

        function test_newestAtTheBottom() {
            var newest = rowNamed("我：发不出去")
            var oldest = rowNamed("我：已送达的")
            verify(newest.y > oldest.y)
        }

        function test_onlyAFailedRowOffersToSendAgain() {
            verify(findButton(rowNamed("我：已送达的"), "重新发送") === null)
            var button = findButton(rowNamed("我：发不出去"), "重新发送")
            verify(button !== null)
            list.resent = []
            mouseClick(button)
            compare(list.resent, ["u4"])
        }

        function test_unreadableSaysSo() {
            tryVerify(function() { return rowNamed("无法显示的消息") !== null })
            verify(rowNamed("无法显示的消息").height > 0)
        }

        function test_onlyACutTextOffersTheWhole() {
            verify(findButton(rowNamed("李四：第一行\n第二行 😀"), "显示全部") === null)
            var button = findButton(rowNamed("李四：很长的日志开头"), "显示全部")
            verify(button !== null)
            mouseClick(button)
            compare(list.wholeAsked, ["u8"])
        }

        function test_stateChangeUpdatesTheRow() {
            rows.setProperty(4, "deliveryState", ChatRow.Delivered)
            rows.setProperty(4, "canResend", false)
            compare(rowNamed("我：发不出去").Accessible.description, "已送达")
            verify(findButton(rowNamed("我：发不出去"), "重新发送") === null)
            rows.setProperty(4, "deliveryState", ChatRow.Failed)
            rows.setProperty(4, "canResend", true)
        }
    }
}
