import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"

// A group's members: shown, or picked to be added or removed.
Dialog {
    id: dialog
    // "list", "add" or "remove"
    property string mode: "list"
    property var people: [] // [{userId, name}]
    signal confirmed(var ids, var names)

    title: mode === "add" ? qsTr("添加成员") : mode === "remove" ? qsTr("移除成员") : qsTr("群成员")
    modal: true
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width * 0.9 : Theme.em * 20, Theme.em * 20)
    height: Math.min(parent ? parent.height * 0.9 : Theme.em * 24, Theme.em * 24)
    onAboutToShow: picker.reset()

    contentItem: ColumnLayout {
        spacing: Theme.gap
        ListView {
            visible: dialog.mode === "list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: dialog.people
            delegate: ItemDelegate {
                required property var modelData
                width: ListView.view.width
                text: modelData.owner ? qsTr("%1（群主）").arg(modelData.name) : modelData.name
                Accessible.role: Accessible.ListItem
                Accessible.name: text
            }
        }
        MemberPicker {
            id: picker
            visible: dialog.mode !== "list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            people: dialog.people
        }
        Label {
            visible: dialog.people.length === 0
            text: dialog.mode === "add" ? qsTr("没有可以添加的联系人") : qsTr("没有成员")
            color: Theme.textFaint
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button { text: dialog.mode === "list" ? qsTr("关闭") : qsTr("取消"); Accessible.name: text; Accessible.role: Accessible.Button; onClicked: dialog.close() }
            AccentButton {
                visible: dialog.mode !== "list"
                text: dialog.mode === "add" ? qsTr("添加") : qsTr("移除")
                enabled: picker.chosenCount > 0
                onClicked: { dialog.confirmed(picker.chosenIds(), picker.chosenNames()); dialog.close() }
            }
        }
    }
}
