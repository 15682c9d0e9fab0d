import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// The search field above a list: its text narrows the list's model.
TextField {
    placeholderText: qsTr("搜索")
    selectByMouse: true
    Accessible.name: qsTr("搜索")
    Accessible.role: Accessible.EditableText
    background: Rectangle {
        radius: Theme.radius
        color: parent.activeFocus ? Theme.pane : Theme.hover
        border.color: parent.activeFocus ? Theme.accent : "transparent"
    }
}
