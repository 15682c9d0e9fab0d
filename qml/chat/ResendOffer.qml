import QtQuick 2.15
import QtQuick.Controls 2.15
import "../common"

// Under one of our messages that failed or was not confirmed: why, and 重新发送.
Column {
    id: offer
    property string reason
    property bool unconfirmed: false
    signal resendRequested()

    spacing: Theme.gap * 0.2
    Label {
        visible: text.length > 0
        width: Math.min(implicitWidth, offer.parent ? offer.parent.width * 0.6 : implicitWidth)
        anchors.right: parent.right
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignRight
        text: offer.unconfirmed ? qsTr("对方没有确认收到") : offer.reason
        color: offer.unconfirmed ? Theme.textFaint : Theme.danger
        font.family: Theme.fontFamily
        font.pixelSize: Theme.em * 0.6
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.description: qsTr("发送状态说明")
    }
    Button {
        anchors.right: parent.right
        text: qsTr("重新发送")
        flat: true
        palette.buttonText: Theme.danger
        font.pixelSize: Theme.em * 0.65
        Accessible.name: qsTr("重新发送")
        Accessible.role: Accessible.Button
        ToolTip.visible: hovered
        ToolTip.text: offer.unconfirmed ? qsTr("对方没有确认收到，点击再发一次")
                                        : qsTr("发送失败，点击重新发送")
        onClicked: offer.resendRequested()
    }
}
