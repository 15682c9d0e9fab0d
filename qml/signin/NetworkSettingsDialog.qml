import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"

// The server addresses: inner, outer and test network, the direct address, the network in
// use, and the chat server: its address and port, its XMPP domain, its group-chat service
// and the certificate authorities its certificate must verify against. Keys are those of
// the settings file; an empty field shows the default it stands for.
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
        xmppDomain.text = values.xmppDomain || ""
        conferenceDomain.text = values.conferenceDomain || ""
        caFile.text = values.caFile || ""
        caFile.placeholderText = values.caFileDefault || ""
        error.text = ""
        pages.currentIndex = 0
    }

    function save() {
        var port = imPort.text.trim()
        if (port.length > 0 && !(parseInt(port) > 0 && parseInt(port) < 65536 && /^[0-9]+$/.test(port))) {
            error.text = qsTr("端口应为 1 到 65535 之间的数字")
            return
        }
        var saved = controller.saveNetworkSettings({
            oainnet: inner.text.trim(), oaoutnet: outer.text.trim(), oatestnet: test.text.trim(),
            dnsip: dns.text.trim(), useroutnetlogin: ["0", "1", "2"][network.currentIndex],
            imServer: imServer.text.trim(), imPort: port,
            xmppDomain: xmppDomain.text.trim(), conferenceDomain: conferenceDomain.text.trim(),
            caFile: caFile.text.trim()
        })
        if (!saved) {
            error.text = controller.statusText
            return
        }
        dialog.close()
    }

    onAboutToShow: load()

    // Two pages that scroll, so that the dialog fits the small sign-in window; the error and
    // the buttons stay in view below them.
    contentItem: ScrollView {
        id: scroller
        clip: true
        contentWidth: availableWidth
        implicitHeight: fields.implicitHeight
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        ColumnLayout {
            id: fields
            width: scroller.availableWidth
            spacing: Theme.gap

            TabBar {
                id: pages
                Layout.fillWidth: true
                // The side bar's colours: the page shown is the light tab, the other a soft grey.
                palette.window: Theme.pane
                palette.dark: Theme.hover
                palette.mid: Theme.line
                palette.brightText: Theme.textSoft
                TabButton { text: qsTr("OA 服务器"); Accessible.name: qsTr("OA 服务器"); Accessible.role: Accessible.PageTab; Accessible.onPressAction: pages.currentIndex = TabBar.index }
                TabButton { text: qsTr("即时通讯"); Accessible.name: qsTr("即时通讯"); Accessible.role: Accessible.PageTab; Accessible.onPressAction: pages.currentIndex = TabBar.index }
            }

            StackLayout {
                currentIndex: pages.currentIndex
                Layout.fillWidth: true

                GridLayout {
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
                }

                GridLayout {
                    columns: 2
                    columnSpacing: Theme.gap
                    rowSpacing: Theme.gap

                    Label { text: qsTr("即时通讯服务器") }
                    TextField { id: imServer; Layout.fillWidth: true; selectByMouse: true; Accessible.name: qsTr("即时通讯服务器"); Accessible.role: Accessible.EditableText }
                    Label { text: qsTr("即时通讯端口") }
                    TextField { id: imPort; Layout.fillWidth: true; selectByMouse: true; inputMethodHints: Qt.ImhDigitsOnly; Accessible.name: qsTr("即时通讯端口"); Accessible.role: Accessible.EditableText }
                    Label { text: qsTr("即时通讯域名") }
                    TextField {
                        id: xmppDomain
                        Layout.fillWidth: true
                        selectByMouse: true
                        // The domain defaults to the server's host name.
                        placeholderText: (imServer.text.trim() || imServer.placeholderText).toLowerCase()
                        Accessible.name: qsTr("即时通讯域名")
                        Accessible.role: Accessible.EditableText
                    }
                    Label { text: qsTr("群聊服务") }
                    TextField {
                        id: conferenceDomain
                        Layout.fillWidth: true
                        selectByMouse: true
                        placeholderText: "conference." + (xmppDomain.text.trim() || xmppDomain.placeholderText)
                        Accessible.name: qsTr("群聊服务")
                        Accessible.role: Accessible.EditableText
                    }
                    Label { text: qsTr("证书颁发机构") }
                    TextField { id: caFile; Layout.fillWidth: true; selectByMouse: true; Accessible.name: qsTr("证书颁发机构"); Accessible.role: Accessible.EditableText }
                }
            }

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
