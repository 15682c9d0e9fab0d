import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"

// The server addresses: inner, outer and test network, the direct address, the network in
// use, and the chat server's address and port. Keys are those of the settings file.
Dialog {
    id: dialog
    property var controller
    title: qsTr("网络设置")
    modal: true
    standardButtons: Dialog.NoButton
    width: Math.min(parent ? parent.width * 0.95 : Theme.em * 24, Theme.em * 24)
    // Never taller than the window it is in: the fields scroll, the buttons stay in view.
    height: Math.min(implicitHeight, parent ? parent.height - Theme.gap * 2 : implicitHeight)
    anchors.centerIn: parent

    function load() {
        var values = controller ? controller.networkSettings() : {}
        inner.text = values.oainnet || ""
        outer.text = values.oaoutnet || ""
        test.text = values.oatestnet || ""
        dns.text = values.dnsip || ""
        var choice = values.useroutnetlogin
        network.currentIndex = choice === "0" ? 0 : choice === "1" ? 1 : 2
        imServer.text = values.imServer || ""
        imServer.placeholderText = values.imServerDefault || ""
        imPort.text = values.imPort || ""
        imPort.placeholderText = values.imPortDefault ? String(values.imPortDefault) : ""
        error.text = ""
    }

    function save() {
        var port = imPort.text.trim()
        if (port.length > 0 && !(parseInt(port) > 0 && parseInt(port) < 65536 && /^[0-9]+$/.test(port))) {
            error.text = qsTr("端口应为 1 到 65535 之间的数字")
            return
        }
        controller.saveNetworkSettings({
            oainnet: inner.text.trim(), oaoutnet: outer.text.trim(), oatestnet: test.text.trim(),
            dnsip: dns.text.trim(), useroutnetlogin: ["0", "1", "2"][network.currentIndex],
            imServer: imServer.text.trim(), imPort: port
        })
        dialog.close()
    }

    onAboutToShow: load()

    contentItem: ScrollView {
        id: scroller
        clip: true
        contentWidth: availableWidth
        implicitHeight: fields.implicitHeight
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        GridLayout {
            id: fields
            width: scroller.availableWidth
            columns: 2
            columnSpacing: Theme.gap
            rowSpacing: Theme.gap

            Label { text: qsTr("内网地址") }
            TextField { id: inner; Layout.fillWidth: true; selectByMouse: true; Accessible.name: qsTr("内网地址"); Accessible.role: Accessible.EditableText }
            Label { text: qsTr("外网地址") }
            TextField { id: outer; Layout.fillWidth: true; selectByMouse: true; Accessible.name: qsTr("外网地址"); Accessible.role: Accessible.EditableText }
            Label { text: qsTr("测试地址") }
            TextField { id: test; Layout.fillWidth: true; selectByMouse: true; Accessible.name: qsTr("测试地址"); Accessible.role: Accessible.EditableText }
            Label { text: qsTr("DNS地址") }
            TextField { id: dns; Layout.fillWidth: true; selectByMouse: true; placeholderText: "http://host:port"; Accessible.name: qsTr("DNS地址"); Accessible.role: Accessible.EditableText }
            Label { text: qsTr("网络选择") }
            ComboBox {
                id: network
                Layout.fillWidth: true
                model: [qsTr("内网"), qsTr("外网"), qsTr("测试网")]
                Accessible.name: qsTr("网络选择")
                Accessible.role: Accessible.ComboBox
            }
            Label { text: qsTr("即时通讯服务器") }
            TextField { id: imServer; Layout.fillWidth: true; selectByMouse: true; Accessible.name: qsTr("即时通讯服务器"); Accessible.role: Accessible.EditableText }
            Label { text: qsTr("即时通讯端口") }
            TextField { id: imPort; Layout.fillWidth: true; selectByMouse: true; inputMethodHints: Qt.ImhDigitsOnly; Accessible.name: qsTr("即时通讯端口"); Accessible.role: Accessible.EditableText }
        }
    }

    footer: Pane {
        padding: Theme.gap
        topPadding: 0
        background: null
        ColumnLayout {
            width: parent.width
            spacing: Theme.gap
            Label {
                id: error
                Layout.fillWidth: true
                visible: text.length > 0
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button { text: qsTr("取消"); Accessible.name: qsTr("取消"); Accessible.role: Accessible.Button; onClicked: dialog.close() }
                AccentButton { text: qsTr("保存"); onClicked: dialog.save() }
            }
        }
    }
}
