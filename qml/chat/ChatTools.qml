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

    // A tool's tip shows while the pointer rests on it, and not again once it was used: a
    // dialog it opened takes the pointer away without the button seeing it leave.
    component Tool: ToolButton {
        property string tip
        property bool used: false
        Accessible.role: Accessible.Button
        ToolTip.visible: hovered && !used
        ToolTip.text: tip
        ToolTip.delay: Qt.styleHints.mousePressAndHoldInterval
        onHoveredChanged: used = false
        onClicked: used = true
    }

    Tool {
        text: qsTr("文件")
        Accessible.name: qsTr("发送文件")
        tip: qsTr("发送文件")
        enabled: tools.peer.length > 0
        onClicked: tools.pick(false)
    }
    Tool {
        text: qsTr("图片")
        Accessible.name: qsTr("发送图片")
        tip: qsTr("发送图片")
        enabled: tools.peer.length > 0
        onClicked: tools.pick(true)
    }
    Tool {
        text: voice.recording ? qsTr("停止") : qsTr("语音")
        Accessible.name: qsTr("语音")
        tip: voice.recording ? qsTr("停止录音并发送") : qsTr("录制语音消息")
        enabled: tools.peer.length > 0
        onClicked: voice.recording ? voice.stopRecording() : voice.startRecording(tools.peer)
    }
    Tool {
        text: qsTr("截图")
        Accessible.name: qsTr("截图")
        tip: capture.waiting ? qsTr("正在等待桌面截图…") : qsTr("截图 (Ctrl+Alt+A)")
        // Qt 5.15 tells screen readers nothing of a disabled item: the wait is said here.
        Accessible.description: capture.waiting ? qsTr("正在等待桌面截图…") : ""
        enabled: tools.peer.length > 0 && !capture.waiting
        onClicked: capture.start(tools.peer)
    }

    // The capture key while a window of the client has the keyboard: it works on every
    // desktop, also where no program may take a key for the whole desktop (Wayland).
    Shortcut {
        sequence: "Ctrl+Alt+A"
        context: Qt.WindowShortcut
        enabled: tools.peer.length > 0 && !capture.waiting
        onActivated: capture.start(tools.peer)
    }

    // One picker for files and pictures, set up before each use.
    Platform.FileDialog {
        id: picker
        property bool pictures: false
        title: pictures ? qsTr("选择要发送的图片") : qsTr("选择要发送的文件")
        fileMode: Platform.FileDialog.OpenFiles
        folder: Platform.StandardPaths.writableLocation(pictures ? Platform.StandardPaths.PicturesLocation
                                                                 : Platform.StandardPaths.DocumentsLocation)
        nameFilters: pictures ? [qsTr("图片 (*.png *.jpg *.jpeg *.gif *.bmp *.webp)")] : [qsTr("所有文件 (*)")]
        onAccepted: transfers.sendFiles(files, tools.peer)
    }
    function pick(pictures) {
        picker.pictures = pictures
        picker.open()
    }
}
