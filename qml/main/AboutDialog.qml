import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"

Dialog {
    title: qsTr("关于")
    modal: true
    anchors.centerIn: parent
    standardButtons: Dialog.Ok
    width: Theme.em * 18
    contentItem: ColumnLayout {
        Label { text: "Lumora"; color: Theme.accent; font.pixelSize: Theme.em * 1.4; font.bold: true }
        Label { text: qsTr("版本 %1").arg("2019.12.30.1") }
        Label { text: qsTr("办公自动化系统的桌面伴侣") ; color: Theme.textSoft }
    }
}
