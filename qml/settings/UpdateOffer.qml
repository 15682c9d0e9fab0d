import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"

// A newer version is out: what is new, update now (the updater takes over and Lumora
// closes), not now (offered again at the next sign-in or day) or skip this version.
Dialog {
    id: offer
    title: qsTr("发现新版本")
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    visible: updates.available
    closePolicy: Popup.NoAutoClose
    ColumnLayout {
        spacing: Theme.gap
        Label { text: qsTr("新版本 %1 已发布，当前版本 %2。").arg(updates.version).arg(updates.installedVersion); Accessible.description: qsTr("新版本") }
        Label {
            visible: updates.notes.length > 0
            Layout.maximumWidth: Theme.em * 24
            wrapMode: Text.Wrap
            text: updates.notes
            Accessible.description: qsTr("更新说明")
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button { text: qsTr("跳过此版本"); Accessible.name: qsTr("跳过此版本"); onClicked: updates.skipVersion() }
            Button { text: qsTr("以后再说"); Accessible.name: qsTr("以后再说"); onClicked: updates.notNow() }
            AccentButton { text: qsTr("立即更新"); onClicked: updates.update() }
        }
    }
}
