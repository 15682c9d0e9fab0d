import QtQuick 2.15
import Lumora.Models 1.0

// The words for a message's state: the description a screen reader reads with the row, and
// the text shown beside our own messages, both in the scene's language.
QtObject {
    property int deliveryState
    property bool outgoing
    readonly property string description: shown.length ? shown : qsTr("已接收")
    readonly property string shown: !outgoing ? ""
        : deliveryState === ChatRow.Sending ? qsTr("发送中")
        : deliveryState === ChatRow.Sent ? qsTr("已发送")
        : deliveryState === ChatRow.Delivered ? qsTr("已送达")
        : deliveryState === ChatRow.Unconfirmed ? qsTr("未确认送达")
        : deliveryState === ChatRow.PostedToRoom ? qsTr("已发送到群")
        : deliveryState === ChatRow.Failed ? qsTr("发送失败") : ""
}
