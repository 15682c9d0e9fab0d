import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "."

// The heading of a page beside the lists: the height and the margins of a chat's title, so
// the words never touch the bar above; detail is said after the title, in softer colour.
Pane {
    id: heading
    property string title
    property string detail
    padding: Theme.gap
    leftPadding: Theme.em
    background: Rectangle { color: Theme.pane; Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.line } }

    RowLayout {
        anchors.fill: parent
        spacing: Theme.gap
        Label {
            text: heading.title
            font.bold: true
            font.pixelSize: Theme.em * 0.95
            color: Theme.text
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Label {
            Layout.fillWidth: true
            text: heading.detail
            visible: text.length > 0
            elide: Text.ElideRight
            color: Theme.textSoft
        }
    }
}
