import QtQuick 2.15
import QtQuick.Controls 2.15
import Qt.labs.platform 1.1 as Platform
import "../common"

// The chat's tools for files, pictures, voice and screen capture. Files and pictures go
// out as uploads of the open chat; the voice button records until it is pressed again.
Row {
    id: tools
    property string peer
    spacing: Theme.gap * 0.5

    ToolButton {
        text: qsTr("文件")
        Accessible.name: qsTr("发送文件")
        Accessible.role: Accessible.Button
        ToolTip.visible: hovered
        ToolTip.text: qsTr("发送文件")
        enabled: tools.peer.length > 0
        onClicked: fileDialog.open()
    }
    ToolButton {
        text: qsTr("图片")
        Accessible.name: qsTr("发送图片")
        Accessible.role: Accessible.Button
        ToolTip.visible: hovered
        ToolTip.text: qsTr("发送图片")
        enabled: tools.peer.length > 0
        onClicked: pictureDialog.open()
    }
    ToolButton {
        text: voice.recording ? qsTr("停止") : qsTr("语音")
        Accessible.name: qsTr("语音")
        Accessible.role: Accessible.Button
        ToolTip.visible: hovered
        ToolTip.text: voice.recording ? qsTr("停止录音并发送") : qsTr("录制语音消息")
        enabled: tools.peer.length > 0
        onClicked: voice.recording ? voice.stopRecording() : voice.startRecording(tools.peer)
    }
    ToolButton {
        text: qsTr("截图")
        Accessible.name: qsTr("截图")
        Accessible.role: Accessible.Button
        ToolTip.visible: hovered
        ToolTip.text: qsTr("截图 (Ctrl+Alt+A)")
        enabled: tools.peer.length > 0
        onClicked: capture.start(tools.peer)
    }

    Shortcut {
        sequence: "Ctrl+Alt+A"
        enabled: tools.peer.length > 0
        onActivated: capture.start(tools.peer)
    }

    Platform.FileDialog {
        id: fileDialog
        title: qsTr("选择要发送的文件")
        fileMode: Platform.FileDialog.OpenFiles
        folder: Platform.StandardPaths.writableLocation(Platform.StandardPaths.DocumentsLocation)
        onAccepted: transfers.sendFiles(files, tools.peer)
    }
    Platform.FileDialog {
        id: pictureDialog
        title: qsTr("选择要发送的图片")
        fileMode: Platform.FileDialog.OpenFiles
        folder: Platform.StandardPaths.writableLocation(Platform.StandardPaths.PicturesLocation)
        nameFilters: [qsTr("图片 (*.png *.jpg *.jpeg *.gif *.bmp *.webp)")]
        onAccepted: transfers.sendFiles(files, tools.peer)
    }
}
