import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"

// Beside the module list: what the modules are, and the group-member page of the group
// chat that is open.
Pane {
    background: Rectangle { color: Theme.window }
    ColumnLayout {
        anchors.centerIn: parent
        spacing: Theme.gap
        Label { Layout.alignment: Qt.AlignHCenter; text: qsTr("OA 应用"); font.pixelSize: Theme.em * 1.4; color: Theme.accent }
        Label { Layout.alignment: Qt.AlignHCenter; text: qsTr("在左侧选择一个应用，它会在新窗口或浏览器中打开"); color: Theme.textSoft }
        Button {
            Layout.alignment: Qt.AlignHCenter
            visible: chats.currentIsGroup
            text: qsTr("打开“%1”的群成员页面").arg(chats.currentTitle)
            Accessible.name: qsTr("群成员页面")
            Accessible.role: Accessible.Button
            onClicked: apps.openGroupMembers(chats.currentKey, chats.currentTitle)
        }
        Button {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("刷新")
            Accessible.name: qsTr("刷新应用")
            onClicked: apps.refresh()
        }
    }
}
