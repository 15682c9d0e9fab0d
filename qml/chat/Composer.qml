import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"

// Writing a message: the tool row (emoji, nudge; part of the chat's tools are added by
// others through toolsExtra), the text, and the send button. Enter sends, Shift+Enter or
// Ctrl+Enter starts a new line; Tab and Shift+Tab move the focus on. The text grows up to
// maxLines lines, then scrolls. Each conversation keeps its own draft in drafts.
Pane {
    id: composer
    property bool canNudge: true
    // False while the nudge rests after one was sent.
    property bool nudgeReady: true
    property int maxLines: 8
    // Further tool buttons (files, pictures, voice, capture) go here.
    property alias toolsExtra: extra.data
    property alias text: input.text
    property alias input: input
    // Called on paste; returns true when it took a picture from the clipboard itself.
    property var pasteImage: function() { return false }
    // Hands the text over to be sent; returns true when it was sent (the box is emptied then).
    property var submit: function(text) { return false }
    // Whether the text is something to send (the chats' rule where the scene gives it).
    property var sendable: function(text) { return text.trim().length > 0 }
    // The conversation written to, and the store of the drafts (draft(key), setDraft(key, text)).
    property string draftKey
    property var drafts: null
    signal nudgeRequested()
    // PageUp (-1) or PageDown (1) while writing: the messages above are paged through.
    signal pageRequested(int pages)

    padding: Theme.gap
    background: Rectangle { color: Theme.pane; Rectangle { width: parent.width; height: 1; color: Theme.line } }

    property bool loadingDraft: false
    function loadDraft() {
        loadingDraft = true
        input.text = composer.drafts && composer.draftKey.length ? composer.drafts.draft(composer.draftKey) : ""
        input.cursorPosition = input.length
        loadingDraft = false
    }
    onDraftKeyChanged: loadDraft()
    onDraftsChanged: loadDraft()
    Connections {
        target: composer.drafts
        ignoreUnknownSignals: true
        function onReloaded() { composer.loadDraft() }
    }

    function send() {
        if (composer.submit(input.text))
            input.clear()
    }

    FontMetrics { id: metrics; font: input.font }

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.gap * 0.5

        // The tools wrap onto a second line where the chat is too narrow for one.
        Flow {
            Layout.fillWidth: true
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
                id: nudgeButton
                objectName: "nudgeButton"
                text: qsTr("抖一抖")
                enabled: composer.canNudge && composer.nudgeReady
                Accessible.name: qsTr("抖一抖")
                Accessible.role: Accessible.Button
                ToolTip.visible: hovered && composer.canNudge && !composer.nudgeReady
                ToolTip.text: qsTr("刚抖过，请稍候再试")
                onClicked: composer.nudgeRequested()
            }
            Row { id: extra; spacing: Theme.gap * 0.5 }
        }

        ScrollView {
            id: scroller
            objectName: "messageScroller"
            Layout.fillWidth: true
            // Two lines at least; grows with the text up to maxLines, then scrolls.
            readonly property real textPadding: input.topPadding + input.bottomPadding
            readonly property real leastHeight: Math.ceil(metrics.lineSpacing * 2 + textPadding)
            readonly property real mostHeight: Math.ceil(metrics.lineSpacing * composer.maxLines + textPadding)
            Layout.preferredHeight: Math.max(leastHeight, Math.min(mostHeight, input.implicitHeight))
            Layout.maximumHeight: mostHeight
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            ScrollBar.vertical.policy: input.implicitHeight > mostHeight ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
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
                background: Rectangle {
                    color: "transparent"
                    border.width: input.activeFocus ? 1 : 0
                    border.color: Theme.accent
                    radius: 2
                }
                onTextChanged: if (!composer.loadingDraft && composer.drafts && composer.draftKey.length) composer.drafts.setDraft(composer.draftKey, input.text)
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
                    } else if (event.key === Qt.Key_PageUp || event.key === Qt.Key_PageDown) {
                        composer.pageRequested(event.key === Qt.Key_PageUp ? -1 : 1)
                        event.accepted = true
                    } else if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                        // The focus moves on instead of a tab character going into the text.
                        var next = input.nextItemInFocusChain(event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier))
                        if (next)
                            next.forceActiveFocus(event.key === Qt.Key_Tab ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                        event.accepted = true
                    }
                }
            }
        }

        AccentButton {
            Layout.alignment: Qt.AlignRight
            text: qsTr("发送")
            Accessible.name: qsTr("发送")
            enabled: composer.sendable(input.text)
            onClicked: composer.send()
        }
    }
}
