import QtQuick 2.15
import QtTest 1.15
import "../../../qml/main"
import Lumora.Models 1.0

// The signature field of the top bar: Esc gives the saved signature back and keeps showing
// it as it changes; only a real edit, for the user who made it, is handed on.
Item {
    width: 900
    height: 120

    TopBar {
        id: bar
        width: parent.width
        userName: "张三"
        signature: "张三的签名"
        signatureOwner: "1"
        connectionState: SignIn.Online
        property var edits: []
        onSignatureEdited: edits.push([text, owner])
    }

    TestCase {
        name: "TopBar"
        when: windowShown

        function field() { return findChild(bar, "signatureField") }

        function init() {
            bar.signatureOwner = "1"
            bar.signature = "张三的签名"
            field().focus = false
            field().restore()
            bar.edits = []
        }

        function clickInAndOut() {
            mouseClick(field())
            verify(field().activeFocus)
            field().focus = false
        }

        function test_escGivesBackAndKeepsFollowing() {
            mouseClick(field())
            keyClick(Qt.Key_End)
            keyClick(Qt.Key_X)
            compare(field().text, "张三的签名x")
            keyClick(Qt.Key_Escape)
            compare(field().text, "张三的签名")
            verify(!field().activeFocus)
            // Another user signs in on the same view: the field shows their signature.
            bar.signatureOwner = "3"
            bar.signature = "王五的签名"
            compare(field().text, "王五的签名")
            clickInAndOut()
            compare(bar.edits.length, 0)
        }

        function test_anEditIsHandedOnForItsUser() {
            mouseClick(field())
            keyClick(Qt.Key_End)
            keyClick(Qt.Key_X)
            keyClick(Qt.Key_Return)
            compare(bar.edits, [["张三的签名x", "1"]])
            // Nothing typed: clicking in and out saves nothing.
            clickInAndOut()
            compare(bar.edits.length, 1)
        }

        function test_anEditCutShortByAnotherUserIsDropped() {
            mouseClick(field())
            keyClick(Qt.Key_End)
            keyClick(Qt.Key_X)
            bar.signatureOwner = "3"
            bar.signature = "王五的签名"
            compare(field().text, "王五的签名")
            field().focus = false
            compare(bar.edits.length, 0)
        }
    }
}
