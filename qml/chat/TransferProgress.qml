import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"
import Lumora.Transfers 1.0

// The progress of one transfer: a bar, the size done of the whole and the speed, with
// cancel while it runs and retry after a failure; the reason of a failure in plain words.
ColumnLayout {
    id: progress
    property var transfer: null
    readonly property bool running: !!transfer && transfer.state === TransferItem.Running
    spacing: Theme.gap * 0.3
    visible: !!transfer && transfer.state !== TransferItem.Done

    ProgressBar {
        Layout.fillWidth: true
        visible: progress.running
        from: 0
        to: 1
        value: progress.transfer ? progress.transfer.fraction : 0
        Accessible.role: Accessible.ProgressBar
        Accessible.name: qsTr("传输进度")
        Accessible.description: qsTr("传输进度")
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: Theme.gap
        Label {
            objectName: "transferText"
            Layout.fillWidth: true
            elide: Text.ElideRight
            font.pixelSize: Theme.em * 0.7
            color: progress.transfer && progress.transfer.state === TransferItem.Failed ? Theme.danger : Theme.textSoft
            text: !progress.transfer ? ""
                  : progress.running ? progress.transfer.sizeText + (progress.transfer.speedText.length ? "  " + progress.transfer.speedText : "")
                  : progress.transfer.state === TransferItem.Failed ? (progress.transfer.errorText.length ? progress.transfer.errorText : qsTr("传输失败"))
                  : qsTr("已取消")
        }
        Button {
            visible: progress.running
            flat: true
            text: qsTr("取消")
            Accessible.name: qsTr("取消")
            Accessible.role: Accessible.Button
            onClicked: transfers.cancel(progress.transfer.transferId)
        }
        Button {
            visible: !!progress.transfer && progress.transfer.canRetry
            flat: true
            text: qsTr("重试")
            Accessible.name: qsTr("重试")
            Accessible.role: Accessible.Button
            onClicked: transfers.retry(progress.transfer.transferId)
        }
    }
}
