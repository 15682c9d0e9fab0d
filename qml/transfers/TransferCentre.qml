import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"

// Every upload and download of this session, newest first.
Page {
    id: centre
    background: Rectangle { color: Theme.window }
    header: PageHeading {
        title: qsTr("传输")
        detail: transfers.model.runningCount > 0 ? qsTr("%1 个进行中").arg(transfers.model.runningCount) : ""
    }
    ListView {
        id: list
        anchors.fill: parent
        clip: true
        model: transfers.model
        Accessible.role: Accessible.List
        Accessible.name: qsTr("传输列表")
        ScrollBar.vertical: ScrollBar {}
        delegate: TransferRow {}
        Label {
            anchors.centerIn: parent
            visible: list.count === 0
            text: qsTr("没有上传或下载")
            color: Theme.textFaint
        }
    }
}
