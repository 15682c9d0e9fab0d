import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"

// While a voice message is recorded: the elapsed time against the longest allowed, stop
// (and send) and cancel. A recorder failure is said here too.
Pane {
    id: bar
    visible: voice.recording || voice.errorText.length > 0
    padding: Theme.gap * 0.5
    background: Rectangle { color: voice.recording ? "#FFF4E5" : "#FDECEC" }

    RowLayout {
        anchors.fill: parent
        spacing: Theme.gap
        Rectangle {
            visible: voice.recording
            width: Theme.em * 0.6; height: width; radius: width / 2
            color: Theme.danger
            SequentialAnimation on opacity { running: voice.recording; loops: Animation.Infinite
                NumberAnimation { to: 0.2; duration: 500 } NumberAnimation { to: 1; duration: 500 } }
        }
        Label {
            visible: voice.recording
            text: qsTr("录音中") + " " + voice.elapsedText + " / " + Math.round(voice.maximumMs / 1000) + qsTr("秒")
            Accessible.name: voice.elapsedText
            Accessible.description: qsTr("录音时长")
        }
        Label {
            visible: !voice.recording
            Layout.fillWidth: true
            text: voice.errorText
            color: Theme.danger
            wrapMode: Text.Wrap
        }
        Item { Layout.fillWidth: voice.recording }
        Button {
            visible: voice.recording
            text: qsTr("停止录音")
            Accessible.name: qsTr("停止录音")
            Accessible.role: Accessible.Button
            onClicked: voice.stopRecording()
        }
        Button {
            visible: voice.recording
            text: qsTr("取消录音")
            Accessible.name: qsTr("取消录音")
            Accessible.role: Accessible.Button
            onClicked: voice.cancelRecording()
        }
    }
}
