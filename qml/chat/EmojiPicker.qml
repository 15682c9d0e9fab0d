import QtQuick 2.15
import QtQuick.Controls 2.15
import "../common"

// A grid of emoji; a click puts one into the message being written.
Popup {
    id: picker
    signal picked(string emoji)
    readonly property var emoji: [
        "😀", "😁", "😂", "🤣", "😊", "😍", "😘", "😎", "🤔", "😅", "😭", "😡",
        "😱", "😴", "🙄", "😉", "🙂", "🙃", "😇", "🥳", "😋", "😜", "🤗", "🤝",
        "👍", "👎", "👏", "🙏", "💪", "👌", "✌️", "👋", "❤️", "💔", "🎉", "🌹",
        "☕", "🍵", "🍺", "🎂", "🔥", "⭐", "✅", "❌", "⚠️", "📎", "📅", "💼"
    ]
    padding: Theme.gap
    width: Theme.em * 2.2 * 8 + padding * 2
    height: Theme.em * 2.2 * 6 + padding * 2

    GridView {
        anchors.fill: parent
        cellWidth: Theme.em * 2.2
        cellHeight: cellWidth
        model: picker.emoji
        clip: true
        delegate: ToolButton {
            width: Theme.em * 2.1
            height: width
            text: modelData
            font.family: "Noto Color Emoji"
            font.pixelSize: Theme.em
            Accessible.name: modelData
            Accessible.role: Accessible.Button
            onClicked: { picker.picked(modelData); picker.close() }
        }
    }
}
