import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"
import Lumora.Models 1.0

// The sign-in form: account, password, the two choices, language and the sign-in button.
// controller is the sign-in road (account, password, rememberPassword, autoSignIn,
// keyringAvailable, busy, state, statusText; signIn(), networkSettings()).
Pane {
    id: form
    property var controller
    readonly property bool failed: !!controller && controller.state === SignIn.Failed
    readonly property bool busy: controller ? controller.busy : false
    signal networkSettingsRequested()
    signal languageRequested(string language)

    padding: Theme.em * 1.5
    background: Rectangle { color: Theme.pane }

    // The fields follow the road's account and password (a remembered one read from the
    // keyring, one forgotten at sign-out) also after the person has typed into them.
    Connections {
        target: form.controller
        function onAccountChanged() { if (account.text !== form.controller.account) account.text = form.controller.account }
        function onPasswordChanged() { if (password.text !== form.controller.password) password.text = form.controller.password }
    }

    function submit() {
        if (busy || !loginButton.enabled)
            return
        controller.signIn(account.text.trim(), password.text, remember.checked, autoSignIn.checked)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.gap * 1.5

        Label {
            text: "Lumora"
            color: Theme.accent
            font.pixelSize: Theme.em * 1.8
            font.bold: true
            Layout.alignment: Qt.AlignHCenter
            Accessible.ignored: true
        }

        TextField {
            id: account
            objectName: "accountField"
            Layout.fillWidth: true
            placeholderText: qsTr("账号")
            text: form.controller ? form.controller.account : ""
            enabled: !form.busy
            selectByMouse: true
            Accessible.name: qsTr("账号")
            Accessible.role: Accessible.EditableText
            onAccepted: password.forceActiveFocus()
        }

        TextField {
            id: password
            objectName: "passwordField"
            Layout.fillWidth: true
            placeholderText: qsTr("密码")
            echoMode: TextInput.Password
            text: form.controller ? form.controller.password : ""
            enabled: !form.busy
            selectByMouse: true
            Accessible.name: qsTr("密码")
            Accessible.description: qsTr("密码")
            Accessible.role: Accessible.EditableText
            Accessible.passwordEdit: true
            onAccepted: form.submit()
        }

        // The two choices side by side, the second below the first where they do not fit.
        Flow {
            Layout.fillWidth: true
            spacing: Theme.gap * 2
            CheckBox {
                id: remember
                objectName: "rememberBox"
                text: qsTr("记住密码")
                checked: form.controller ? form.controller.rememberPassword && form.controller.keyringAvailable : false
                enabled: !form.busy && form.controller && form.controller.keyringAvailable
                Accessible.name: qsTr("记住密码")
                Accessible.role: Accessible.CheckBox
                // Screen readers press or toggle; both change the box.
                Accessible.onPressAction: toggle()
                Accessible.onToggleAction: toggle()
            }
            CheckBox {
                id: autoSignIn
                objectName: "autoSignInBox"
                text: qsTr("自动登录")
                checked: form.controller ? form.controller.autoSignIn : false
                enabled: !form.busy
                Accessible.name: qsTr("自动登录")
                Accessible.role: Accessible.CheckBox
                // Screen readers press or toggle; both change the box.
                Accessible.onPressAction: toggle()
                Accessible.onToggleAction: toggle()
            }
        }

        Label {
            objectName: "keyringHint"
            visible: text.length > 0
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            // The road's own words when it has them, else the reason of a missing keyring.
            text: !form.controller ? ""
                : form.controller.rememberStatus ? form.controller.rememberStatus
                : !form.controller.keyringAvailable ? qsTr("系统钥匙环不可用，无法记住密码") : ""
            color: Theme.textFaint
            font.pixelSize: Theme.em * 0.7
        }

        // Text, not Label: a Label sets its own role once a screen reader is on.
        Text {
            id: status
            objectName: "statusLabel"
            font: form.font
            Layout.fillWidth: true
            Layout.minimumHeight: Theme.em
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            text: form.controller ? form.controller.statusText : ""
            color: form.failed ? Theme.danger : Theme.textSoft
            Accessible.role: Accessible.StatusBar
            Accessible.name: text
            Accessible.description: qsTr("登录状态")
        }

        AccentButton {
            id: loginButton
            objectName: "loginButton"
            Layout.fillWidth: true
            text: form.busy ? qsTr("登录中…") : qsTr("登录")
            Accessible.name: qsTr("登录")
            enabled: !form.busy && account.text.trim().length > 0 && password.text.length > 0
            onClicked: form.submit()
        }

        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "networkButton"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                text: qsTr("网络设置")
                flat: true
                enabled: !form.busy
                Accessible.name: qsTr("网络设置")
                Accessible.role: Accessible.Button
                onClicked: form.networkSettingsRequested()
            }
            Item { Layout.fillWidth: true }
            ComboBox {
                id: language
                objectName: "languageBox"
                model: ["中文", "English"]
                Layout.preferredWidth: Theme.em * 6
                currentIndex: typeof sceneLanguage !== "undefined" && sceneLanguage.language === "en" ? 1 : 0
                Accessible.name: qsTr("语言")
                Accessible.role: Accessible.ComboBox
                onActivated: form.languageRequested(index === 1 ? "en" : "zh")
            }
        }
    }
}
