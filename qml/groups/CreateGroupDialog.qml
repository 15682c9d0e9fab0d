import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"

// Creating a group: its name and the colleagues to invite.
Dialog {
    id: dialog
    property var controller // the groups
    property var people: [] // [{userId, name}]
    title: qsTr("创建群组")
    modal: true
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width * 0.9 : Theme.em * 22, Theme.em * 22)
    height: Math.min(parent ? parent.height * 0.9 : Theme.em * 26, Theme.em * 26)

    onAboutToShow: { name.clear(); picker.reset(); error.text = "" }

    Connections {
        target: dialog.controller
        function onCreated() { dialog.close() }
        function onErrorTextChanged() { error.text = dialog.controller.errorText }
    }

    contentItem: ColumnLayout {
        spacing: Theme.gap
        TextField {
            id: name
            Layout.fillWidth: true
            placeholderText: qsTr("群组名称")
            selectByMouse: true
            maximumLength: 40
            Accessible.name: qsTr("群组名称")
            Accessible.role: Accessible.EditableText
        }
        Label { text: qsTr("选择成员"); color: Theme.textSoft }
        MemberPicker {
            id: picker
            Layout.fillWidth: true
            Layout.fillHeight: true
            people: dialog.people
        }
        Label {
            id: error
            Layout.fillWidth: true
            visible: text.length > 0
            color: Theme.danger
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            BusyIndicator { running: dialog.controller && dialog.controller.creating; visible: running; implicitHeight: Theme.em * 1.5; implicitWidth: implicitHeight }
            Button { text: qsTr("取消"); Accessible.name: qsTr("取消"); Accessible.role: Accessible.Button; onClicked: dialog.close() }
            AccentButton {
                text: qsTr("创建")
                enabled: !(dialog.controller && dialog.controller.creating)
                onClicked: {
                    if (name.text.trim().length === 0) { error.text = qsTr("请输入群组名称"); return }
                    if (picker.chosenCount === 0) { error.text = qsTr("请选择群成员"); return }
                    error.text = ""
                    dialog.controller.create(name.text, picker.chosenIds(), picker.chosenNames())
                }
            }
        }
    }
}
