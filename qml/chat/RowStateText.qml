import QtQuick 2.15
import Lumora.Models 1.0

// The words for a message's state: a stable description for screen readers and tests,
// and the translated text shown beside our own messages.
QtObject {
    property int deliveryState
    property bool outgoing
    readonly property string description: !outgoing ? "已接收"
        : deliveryState === ChatRow.Sending ? "发送中"
        : deliveryState === ChatRow.Sent ? "已发送"
        : deliveryState === ChatRow.Delivered ? "已送达"
        : deliveryState === ChatRow.Unconfirmed ? "未确认送达"
        : deliveryState === ChatRow.PostedToRoom ? "已发送到群"
        : deliveryState === ChatRow.Failed ? "发送失败" : "已接收"
    readonly property string shown: !outgoing ? ""
        : deliveryState === ChatRow.Sending ? qsTr("发送中")
        : deliveryState === ChatRow.Sent ? qsTr("已发送")
        : deliveryState === ChatRow.Delivered ? qsTr("已送达")
        : deliveryState === ChatRow.Unconfirmed ? qsTr("未确认送达")
        : deliveryState === ChatRow.PostedToRoom ? qsTr("已发送到群")
        : deliveryState === ChatRow.Failed ? qsTr("发送失败") : ""
}
