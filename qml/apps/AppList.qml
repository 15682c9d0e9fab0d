import QtQuick 2.15
import QtQuick.Controls 2.15
import "../common"

// The OA modules the server lists; each opens in a bridged window or the tabbed browser.
ListView {
    id: list
    property var session
    clip: true
    model: apps.modules
    Accessible.role: Accessible.List
    Accessible.name: qsTr("应用")
    ScrollBar.vertical: ScrollBar {}
    delegate: ItemDelegate {
        required property var modelData
        width: ListView.view.width
        text: modelData.name
        Accessible.role: Accessible.ListItem
        Accessible.onPressAction: clicked()
        Accessible.name: modelData.name
        Accessible.description: modelData.mode === "browser" ? qsTr("浏览器") : qsTr("窗口")
        icon.source: ""
        onClicked: apps.open(modelData.id)
        Label {
            anchors.right: parent.right
            anchors.rightMargin: Theme.em
            anchors.verticalCenter: parent.verticalCenter
            text: modelData.mode === "browser" ? qsTr("浏览器") : qsTr("窗口")
            color: Theme.textFaint
            font.pixelSize: Theme.em * 0.7
        }
    }
    Label {
        anchors.centerIn: parent
        visible: list.count === 0
        text: apps.loading ? qsTr("正在加载…") : apps.errorText.length ? apps.errorText : qsTr("没有应用")
        color: apps.errorText.length ? Theme.danger : Theme.textFaint
    }
}
