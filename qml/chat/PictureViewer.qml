import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Qt.labs.platform 1.1 as Platform
import "../common"

// A picture at full size: zoom with the wheel or the buttons, drag to move, save a copy.
Popup {
    id: viewer
    property string path
    property real zoom: 1
    modal: true
    focus: true
    anchors.centerIn: Overlay.overlay
    width: Overlay.overlay ? Overlay.overlay.width * 0.9 : Theme.em * 40
    height: Overlay.overlay ? Overlay.overlay.height * 0.9 : Theme.em * 30
    padding: Theme.gap
    onOpened: zoom = 1

    function show(picturePath) { path = picturePath; open() }

    ColumnLayout {
        anchors.fill: parent
        Flickable {
            id: flick
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: Math.max(width, picture.width)
            contentHeight: Math.max(height, picture.height)
            Image {
                id: picture
                anchors.centerIn: parent
                asynchronous: true
                cache: false
                source: viewer.visible && viewer.path.length ? transfers.fileUrl(viewer.path) : ""
                readonly property real fit: implicitWidth > 0 ? Math.min(1, flick.width / implicitWidth, flick.height / implicitHeight) : 1
                width: implicitWidth * fit * viewer.zoom
                height: implicitHeight * fit * viewer.zoom
                fillMode: Image.PreserveAspectFit
                Accessible.role: Accessible.Graphic
                Accessible.name: qsTr("图片")
            }
            WheelHandler { onWheel: viewer.zoom = Math.max(0.1, Math.min(8, viewer.zoom * (event.angleDelta.y > 0 ? 1.15 : 1 / 1.15))) }
        }
        RowLayout {
            Layout.fillWidth: true
            Button { text: qsTr("缩小"); Accessible.name: qsTr("缩小"); onClicked: viewer.zoom = Math.max(0.1, viewer.zoom / 1.25) }
            Label { text: Math.round(viewer.zoom * 100) + "%" }
            Button { text: qsTr("放大"); Accessible.name: qsTr("放大"); onClicked: viewer.zoom = Math.min(8, viewer.zoom * 1.25) }
            Button { text: qsTr("原始大小"); Accessible.name: qsTr("原始大小"); onClicked: viewer.zoom = 1 / picture.fit }
            Item { Layout.fillWidth: true }
            Button { text: qsTr("保存图片"); Accessible.name: qsTr("保存图片"); onClicked: saveDialog.open() }
            Button { text: qsTr("关闭"); Accessible.name: qsTr("关闭"); onClicked: viewer.close() }
        }
    }

    Platform.FileDialog {
        id: saveDialog
        title: qsTr("保存图片")
        fileMode: Platform.FileDialog.SaveFile
        currentFile: transfers.fileUrl(viewer.path)
        onAccepted: if (!transfers.copyTo(viewer.path, file)) failed.open()
    }
    Dialog {
        id: failed
        anchors.centerIn: parent
        title: qsTr("错误提示")
        standardButtons: Dialog.Ok
        Label { text: qsTr("图片没有保存成功") }
    }
}
