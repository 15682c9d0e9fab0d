import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"

// The whole of a long message text. The text comes in pieces and the list makes only the
// pieces it shows, so even a text of many megabytes opens at once and stays light.
Popup {
    id: viewer
    property var parts: []
    modal: true
    focus: true
    anchors.centerIn: Overlay.overlay
    width: Overlay.overlay ? Overlay.overlay.width * 0.8 : Theme.em * 40
    height: Overlay.overlay ? Overlay.overlay.height * 0.85 : Theme.em * 30
    padding: Theme.gap
    onClosed: parts = []

    function show(textParts) { parts = textParts; open() }

    ColumnLayout {
        anchors.fill: parent
        ListView {
            id: pieces
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: viewer.parts
            Accessible.role: Accessible.List
            Accessible.name: qsTr("消息全文")
            ScrollBar.vertical: ScrollBar {}
            delegate: TextEdit {
                width: ListView.view.width - Theme.gap
                text: modelData
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: Theme.em * 0.8
                Accessible.role: Accessible.Paragraph
                Accessible.name: qsTr("第 %1 段").arg(index + 1)
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Label {
                text: qsTr("共 %1 段").arg(viewer.parts.length)
                color: Theme.textFaint
            }
            Item { Layout.fillWidth: true }
            Button { text: qsTr("到末尾"); Accessible.name: qsTr("到末尾"); onClicked: pieces.positionViewAtEnd() }
            Button { text: qsTr("关闭"); Accessible.name: qsTr("关闭"); onClicked: viewer.close() }
        }
    }
}
