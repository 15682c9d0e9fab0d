import QtQuick 2.15
import "../common/MessageStates.js" as States

// The words for a message's state: a stable description for screen readers and tests,
// and the translated text shown beside our own messages.
QtObject {
    property int deliveryState
    property bool outgoing
    readonly property string description: !outgoing ? "已接收"
        : deliveryState === States.Sending ? "发送中"
        : deliveryState === States.Sent ? "已发送"
        : deliveryState === States.Delivered ? "已送达"
        : deliveryState === States.Failed ? "发送失败" : "已接收"
    readonly property string shown: !outgoing ? ""
        : deliveryState === States.Sending ? qsTr("发送中")
        : deliveryState === States.Sent ? qsTr("已发送")
        : deliveryState === States.Delivered ? qsTr("已送达")
        : deliveryState === States.Failed ? qsTr("发送失败") : ""
}
