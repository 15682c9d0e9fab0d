import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15
import "../../../qml/chat"

// The message box: it grows with its text up to eight lines and then scrolls, Enter hands
// the text over and empties the box only when it went out, line breaks and Tab, the
// nudge's rest, and a draft per conversation.
Item {
    id: top
    width: 600
    height: 600

    // Stands in for the drafts of the program: remembers what the box wrote into it.
    QtObject {
        id: store
        property var held: ({})
        signal reloaded()
        function draft(key) { return held[key] || "" }
        function setDraft(key, text) { if (text.length) held[key] = text; else delete held[key] }
    }

    Column {
        anchors.fill: parent
        Button { id: before; text: "before" }
        Composer {
            id: composer
            width: top.width
            drafts: store
            draftKey: "1001pq2"
            property var handed: []
            property bool accepts: true
            submit: function(text) { handed.push(text); return accepts }
            property int nudges: 0
            onNudgeRequested: nudges++
        }
        Button { id: after; text: "after" }
    }

    TestCase {
        name: "Composer"
        when: windowShown

        function init() {
            store.held = ({})
            composer.draftKey = "1001pq2"
            composer.loadDraft()
            composer.handed = []
            composer.accepts = true
            composer.nudgeReady = true
            composer.input.forceActiveFocus()
        }

        function lines(count) {
            var parts = []
            for (var i = 1; i <= count; ++i)
                parts.push("第" + i + "行")
            return parts.join("\n")
        }

        function scrollerHeight() {
            return findChild(composer, "messageScroller").height
        }

        // The height the box settles at, once the layout has placed it.
        function settled(text) {
            composer.text = text
            wait(0)
            waitForRendering(composer)
            return scrollerHeight()
        }

        function test_growsUpToEightLinesThenScrolls() {
            var one = settled(lines(1))
            var four = settled(lines(4))
            verify(four > one, "four lines make the box taller than one")
            var eight = settled(lines(8))
            verify(eight > four)
            var lineHeight = (eight - four) / 4
            var twenty = settled(lines(20))
            compare(twenty, eight, "past eight lines the box stops growing")
            verify(composer.input.height > twenty + lineHeight * 10, "the rest of the text is scrolled to")
            var none = settled("")
            verify(none < four && none >= one)
        }

        function test_enterSendsAndEmpties() {
            composer.text = "你好"
            keyClick(Qt.Key_Return)
            compare(composer.handed, ["你好"])
            compare(composer.text, "")
        }

        function test_unsentTextStays() {
            composer.accepts = false
            composer.text = "\n\n"
            keyClick(Qt.Key_Return)
            compare(composer.handed.length, 1)
            compare(composer.text, "\n\n", "what was not sent is not thrown away")
        }

        function test_shiftAndCtrlEnterBreakTheLine() {
            composer.text = "a"
            composer.input.cursorPosition = 1
            keyClick(Qt.Key_Return, Qt.ShiftModifier)
            keyClick("b")
            keyClick(Qt.Key_Return, Qt.ControlModifier)
            keyClick("c")
            compare(composer.text, "a\nb\nc")
            compare(composer.handed.length, 0)
        }

        function test_tabMovesTheFocusOn() {
            composer.text = "x"
            composer.input.cursorPosition = 1
            keyClick(Qt.Key_Tab)
            compare(composer.text, "x", "no tab character in the text")
            verify(!composer.input.activeFocus)
            composer.input.forceActiveFocus()
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            compare(composer.text, "x")
            verify(!composer.input.activeFocus)
        }

        function test_nudgeRests() {
            var button = findChild(composer, "nudgeButton")
            verify(button.enabled)
            mouseClick(button)
            compare(composer.nudges, 1)
            composer.nudgeReady = false
            verify(!button.enabled, "the button shows the nudge is resting")
            mouseClick(button)
            compare(composer.nudges, 1)
        }

        function test_draftPerConversation() {
            composer.text = "给李四的"
            composer.draftKey = "1001pq3"
            compare(composer.text, "", "another chat starts with its own, empty box")
            composer.text = "给王五的"
            composer.draftKey = "1001pq2"
            compare(composer.text, "给李四的")
            compare(composer.input.cursorPosition, composer.text.length)
            composer.draftKey = "1001pq3"
            compare(composer.text, "给王五的")
            keyClick(Qt.Key_Return)
            compare(store.draft("1001pq3"), "", "a sent text is no draft any more")
            compare(store.draft("1001pq2"), "给李四的")
        }

        function test_anotherUsersDraftsReplaceTheBox() {
            composer.text = "张三的"
            store.held = ({ "1001pq2": "王五的草稿" })
            store.reloaded()
            compare(composer.text, "王五的草稿")
            store.held = ({})
            store.reloaded()
            compare(composer.text, "")
        }
    }
}
