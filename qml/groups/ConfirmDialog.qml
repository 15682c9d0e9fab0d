import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"

// Asks before a group action that cannot be taken back (removing members, leaving,
// dismissing). ask() shows the question; the action runs only on "确定".
Dialog {
    id: dialog
    objectName: "groupConfirm"
    property string question
    property string actionText: qsTr("确定")
    property var action: null

    function ask(title, text, actionText, act) {
        dialog.title = title
        dialog.question = text
        dialog.actionText = actionText
        dialog.action = act
        open()
    }

    modal: true
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width * 0.9 : Theme.em * 20, Theme.em * 20)
    onClosed: action = null

    contentItem: ColumnLayout {
        spacing: Theme.gap
        Label {
            Layout.fillWidth: true
            text: dialog.question
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                text: qsTr("取消")
                Accessible.name: text
                Accessible.role: Accessible.Button
                onClicked: dialog.close()
            }
            AccentButton {
                text: dialog.actionText
                onClicked: {
                    var act = dialog.action
                    dialog.close()
                    if (act)
                        act()
                }
            }
        }
    }
}
