import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"

// Writing a message: the tool row (emoji, nudge; part of the chat's tools are added by
// others through toolsExtra), the text, and the send button. Enter sends, Shift+Enter or
// Ctrl+Enter starts a new line.
Pane {
    id: composer
    property bool canNudge: true
    // Further tool buttons (files, pictures, voice, capture) go here.
    property alias toolsExtra: extra.data
    property alias text: input.text
    // Called on paste; returns true when it took a picture from the clipboard itself.
    property var pasteImage: function() { return false }
    signal sendRequested(string text)
    signal nudgeRequested()

    padding: Theme.gap
    background: Rectangle { color: Theme.pane; Rectangle { width: parent.width; height: 1; color: Theme.line } }

    function send() {
        if (input.text.trim().length === 0)
            return
        composer.sendRequested(input.text)
        input.clear()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.gap * 0.5

        RowLayout {
            spacing: Theme.gap * 0.5
            ToolButton {
                id: emojiButton
                text: "😊"
                font.family: "Noto Color Emoji"
                font.pixelSize: Theme.em * 1.1
                Accessible.name: qsTr("表情")
                Accessible.role: Accessible.Button
                ToolTip.visible: hovered
                ToolTip.text: qsTr("表情")
                onClicked: picker.opened ? picker.close() : picker.open()
                EmojiPicker {
                    id: picker
                    y: -height - Theme.gap
                    onPicked: { input.insert(input.cursorPosition, emoji); input.forceActiveFocus() }
                }
            }
            ToolButton {
                text: qsTr("抖一抖")
                enabled: composer.canNudge
                Accessible.name: qsTr("抖一抖")
                Accessible.role: Accessible.Button
                onClicked: composer.nudgeRequested()
            }
            Row { id: extra; spacing: Theme.gap * 0.5 }
            Item { Layout.fillWidth: true }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            TextArea {
                id: input
                objectName: "messageInput"
                wrapMode: TextEdit.Wrap
                selectByMouse: true
                placeholderText: qsTr("输入消息，Enter 发送，Shift+Enter 换行")
                textFormat: TextEdit.PlainText
                font.family: Theme.fontFamily
                Accessible.name: qsTr("消息输入")
                Accessible.role: Accessible.EditableText
                background: null
                Keys.onPressed: {
                    if (event.matches(StandardKey.Paste) && composer.pasteImage()) {
                        event.accepted = true
                    } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                            && !(event.modifiers & (Qt.ShiftModifier | Qt.ControlModifier))) {
                        composer.send()
                        event.accepted = true
                    } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)) {
                        input.insert(input.cursorPosition, "\n")
                        event.accepted = true
                    }
                }
            }
        }

        AccentButton {
            Layout.alignment: Qt.AlignRight
            text: qsTr("发送")
            enabled: input.text.trim().length > 0
            onClicked: composer.send()
        }
    }
}
