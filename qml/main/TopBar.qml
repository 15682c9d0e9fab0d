import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15
import "../common"
import Lumora.Models 1.0

// The top bar of the main window: who is signed in, the signature, the connection state,
// the menu and the window buttons. Dragging it moves the window.
Rectangle {
    id: bar
    property var window
    property string userName
    property string signature
    // Whose signature it is (the signed-in user's id); an edit is saved for that user only.
    property string signatureOwner
    property bool savingSignature: false
    property int connectionState: SignIn.Offline
    signal signatureEdited(string text, string owner)
    signal signOutRequested()
    signal switchUserRequested()
    signal reloginRequested()
    signal aboutRequested()
    signal quitRequested()

    implicitHeight: Theme.em * 3.4
    color: Theme.accent
    Accessible.role: Accessible.ToolBar

    // Moving by the bar: the window manager's move when there is one, else by hand.
    MouseArea {
        anchors.fill: parent
        property point start
        property point startPos
        property bool manual: false
        onPressed: {
            // On Wayland the compositor takes the pointer for the move and the release never
            // comes back here: the press is not kept, so the next one reaches the window.
            if (Qt.platform.pluginName.indexOf("wayland") === 0 && bar.window.startSystemMove()) {
                mouse.accepted = false
                return
            }
            manual = !bar.window.startSystemMove()
            var global = mapToGlobal(mouse.x, mouse.y)
            start = Qt.point(global.x, global.y)
            startPos = Qt.point(bar.window.x, bar.window.y)
        }
        onPositionChanged: {
            if (!manual)
                return
            var global = mapToGlobal(mouse.x, mouse.y)
            bar.window.x = startPos.x + global.x - start.x
            bar.window.y = startPos.y + global.y - start.y
        }
        onDoubleClicked: bar.window.visibility === Window.Maximized ? bar.window.showNormal() : bar.window.showMaximized()
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.em
        anchors.rightMargin: Theme.gap
        spacing: Theme.gap

        Avatar { name: bar.userName; color: "#33ADFF"; border.color: "white"; border.width: 1 }

        ColumnLayout {
            spacing: 0
            Layout.maximumWidth: Theme.em * 18
            RowLayout {
                spacing: Theme.gap
                // Text, not Label: a Label sets its own role once a screen reader is on.
                Text {
                    text: bar.userName
                    color: "white"
                    font.family: Theme.fontFamily
                    font.bold: true
                    font.pixelSize: Theme.em * 0.85
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Rectangle {
                    implicitWidth: Theme.em * 0.5
                    implicitHeight: implicitWidth
                    radius: width / 2
                    color: bar.connectionState === SignIn.Online ? "#5CE08A" : bar.connectionState === SignIn.Connecting ? "#FFD166" : "#C9CED6"
                }
                Text {
                    text: bar.connectionState === SignIn.Online ? qsTr("在线") : bar.connectionState === SignIn.Connecting ? qsTr("连接中") : qsTr("离线")
                    color: "white"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.em * 0.65
                    Accessible.role: Accessible.StatusBar
                    Accessible.name: text
                    Accessible.description: qsTr("连接状态")
                }
            }
            TextField {
                id: signature
                objectName: "signatureField"
                Layout.preferredWidth: Theme.em * 16
                text: bar.signature
                placeholderText: qsTr("编辑个性签名")
                selectByMouse: true
                maximumLength: 60
                color: "white"
                placeholderTextColor: "#D0ECFF"
                font.pixelSize: Theme.em * 0.65
                topPadding: 2
                bottomPadding: 2
                leftPadding: 2
                Accessible.name: qsTr("个性签名")
                Accessible.role: Accessible.EditableText
                background: Rectangle {
                    color: signature.activeFocus ? "#1AA3FF" : "transparent"
                    border.color: signature.activeFocus || signature.hovered ? "#80CCFF" : "transparent"
                    radius: 2
                }
                // Typed by the user since the field last showed the saved signature, and for
                // whom; the text stays bound to the saved signature, so a new one (another
                // user, or the server's answer) always shows.
                property bool edited: false
                property string editedFor
                function restore() {
                    edited = false
                    text = Qt.binding(function() { return bar.signature })
                }
                onTextEdited: if (!edited) { edited = true; editedFor = bar.signatureOwner }
                onEditingFinished: {
                    if (edited && editedFor === bar.signatureOwner && text !== bar.signature)
                        bar.signatureEdited(text, editedFor)
                    edited = false
                }
                Keys.onEscapePressed: { restore(); focus = false }
                Connections {
                    target: bar
                    function onSignatureOwnerChanged() { signature.restore() }
                }
            }
        }

        Item { Layout.fillWidth: true }

        ToolButton {
            id: menuButton
            text: "☰"
            palette.buttonText: "white"
            background: Rectangle { implicitWidth: Theme.em * 2; implicitHeight: Theme.em * 2; radius: Theme.radius; color: parent.down ? "#0077CC" : parent.hovered ? "#1AA3FF" : "transparent" }
            font.pixelSize: Theme.em * 0.9
            Accessible.name: qsTr("菜单")
            Accessible.role: Accessible.Button
            onClicked: menu.open()
            Menu {
                id: menu
                y: menuButton.height
                SceneMenuItem { text: qsTr("退出登录"); onTriggered: bar.signOutRequested() }
                SceneMenuItem { text: qsTr("切换用户"); onTriggered: bar.switchUserRequested() }
                SceneMenuItem { text: qsTr("重新登录"); onTriggered: bar.reloginRequested() }
                SceneMenuItem { text: qsTr("关于"); onTriggered: bar.aboutRequested() }
                SceneMenuItem { text: qsTr("退出"); onTriggered: bar.quitRequested() }
            }
        }
        ToolButton {
            text: "—"
            palette.buttonText: "white"
            background: Rectangle { implicitWidth: Theme.em * 2; implicitHeight: Theme.em * 2; radius: Theme.radius; color: parent.down ? "#0077CC" : parent.hovered ? "#1AA3FF" : "transparent" }
            Accessible.name: qsTr("最小化")
            Accessible.role: Accessible.Button
            onClicked: bar.window.showMinimized()
        }
        ToolButton {
            text: bar.window && bar.window.visibility === Window.Maximized ? "❐" : "☐"
            palette.buttonText: "white"
            background: Rectangle { implicitWidth: Theme.em * 2; implicitHeight: Theme.em * 2; radius: Theme.radius; color: parent.down ? "#0077CC" : parent.hovered ? "#1AA3FF" : "transparent" }
            Accessible.name: qsTr("最大化")
            Accessible.role: Accessible.Button
            onClicked: bar.window.visibility === Window.Maximized ? bar.window.showNormal() : bar.window.showMaximized()
        }
        ToolButton {
            text: "✕"
            palette.buttonText: "white"
            background: Rectangle { implicitWidth: Theme.em * 2; implicitHeight: Theme.em * 2; radius: Theme.radius; color: parent.down ? "#0077CC" : parent.hovered ? "#1AA3FF" : "transparent" }
            Accessible.name: qsTr("关闭窗口")
            Accessible.role: Accessible.Button
            ToolTip.visible: hovered
            ToolTip.text: qsTr("关闭到托盘")
            onClicked: bar.window.hide()
        }
    }
}
