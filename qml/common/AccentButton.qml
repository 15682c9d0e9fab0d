import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// The main action of a form, in the accent colour.
Button {
    id: button
    Accessible.name: text
    Accessible.role: Accessible.Button
    contentItem: Text {
        text: button.text
        font: button.font
        color: button.enabled ? "white" : "#F0F0F0"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitWidth: Theme.em * 6
        implicitHeight: Theme.em * 2
        radius: Theme.radius
        color: !button.enabled ? "#9CCFF5" : button.down ? Theme.accentDark : Theme.accent
        // The keyboard's focus is seen on the accent colour too.
        border.width: button.visualFocus ? 2 : 0
        border.color: "#004C80"
    }
}
