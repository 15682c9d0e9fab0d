import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15
import "../../../qml/signin"

// The sign-in form's states against a stand-in of the sign-in road.
Item {
    id: top
    width: 480
    height: 640

    QtObject {
        id: road
        property string account: "zhangsan"
        property string password: ""
        property bool rememberPassword: true
        property bool autoSignIn: false
        property bool keyringAvailable: true
        property bool busy: false
        property int state: 0
        property string statusText: ""
        property var calls: []
        function signIn(account, password, remember, autoSignIn) {
            calls.push([account, password, remember, autoSignIn])
            busy = true
            state = 1
            statusText = "正在登录…"
        }
        function networkSettings() { return ({ dnsip: "http://127.0.0.1:8080", useroutnetlogin: "1" }) }
        function saveNetworkSettings(values) { saved = values; return true }
        property var saved: null
    }

    SignInForm {
        id: form
        anchors.fill: parent
        controller: road
    }

    TestCase {
        name: "SignInForm"
        when: windowShown

        function find(name) { return findChild(form, name) }

        function init() {
            road.busy = false
            road.state = 0
            road.statusText = ""
            road.calls = []
            road.keyringAvailable = true
            find("passwordField").text = ""
        }

        function test_signInNeedsAccountAndPassword() {
            var button = find("loginButton")
            verify(!button.enabled)
            find("passwordField").text = "demo123"
            verify(button.enabled)
            find("accountField").text = "  "
            verify(!button.enabled)
            find("accountField").text = "zhangsan"
        }

        function test_signInPassesTheForm() {
            find("passwordField").text = "demo123"
            find("autoSignInBox").checked = true
            mouseClick(find("loginButton"))
            compare(road.calls.length, 1)
            compare(road.calls[0], ["zhangsan", "demo123", true, true])
        }

        function test_busyDisablesAndFailureEnablesAgain() {
            find("passwordField").text = "demo123"
            mouseClick(find("loginButton"))
            verify(!find("loginButton").enabled)
            verify(!find("accountField").enabled)
            // A second press while busy asks nothing.
            form.submit()
            compare(road.calls.length, 1)
            road.busy = false
            road.state = 3
            road.statusText = "密码错误"
            verify(find("loginButton").enabled)
            compare(find("statusLabel").text, "密码错误")
            compare(find("statusLabel").Accessible.description, "登录状态")
        }

        function test_enterInPasswordSignsIn() {
            var field = find("passwordField")
            field.forceActiveFocus()
            field.text = "demo123"
            keyClick(Qt.Key_Return)
            compare(road.calls.length, 1)
        }

        function test_withoutKeyringNothingIsRemembered() {
            road.keyringAvailable = false
            var box = find("rememberBox")
            verify(!box.enabled)
            verify(!box.checked)
            verify(find("keyringHint").visible)
            find("passwordField").text = "demo123"
            mouseClick(find("loginButton"))
            compare(road.calls[0][2], false)
        }

        // What the road puts in or takes out reaches a field the person has typed into.
        function test_fieldsFollowTheRoad() {
            var field = find("passwordField")
            field.text = "typed"
            road.password = "typed"
            road.password = ""
            compare(field.text, "")
            road.password = "remembered"
            compare(field.text, "remembered")
            find("accountField").text = "someone"
            road.account = "lisi"
            compare(find("accountField").text, "lisi")
            road.account = "zhangsan"
            road.password = ""
        }
    }
}
