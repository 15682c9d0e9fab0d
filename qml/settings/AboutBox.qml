import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"

// About Lumora: the version and where its data and its log are kept.
Dialog {
    id: box
    title: qsTr("关于 Lumora")
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    standardButtons: Dialog.Close
    ColumnLayout {
        spacing: Theme.gap
        Label { text: "Lumora"; font.pixelSize: Theme.em * 1.4; font.bold: true; color: Theme.accent }
        Label { text: qsTr("版本：%1").arg(settings.version); Accessible.description: qsTr("版本") }
        Label { text: qsTr("数据文件夹：%1").arg(settings.dataFolder); Accessible.description: qsTr("数据文件夹") }
        Label { text: qsTr("日志文件夹：%1").arg(settings.logFolder); Accessible.description: qsTr("日志文件夹") }
        Button {
            text: qsTr("打开数据文件夹")
            Accessible.name: qsTr("打开数据文件夹")
            onClicked: settings.openDataFolder()
        }
    }
}
