import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"

// The open chat's title and, for a group, its member actions.
Pane {
    id: header
    property string title
    property bool isGroup: false
    property bool owned: false
    // A one-to-one chat shows whether the peer is online.
    property bool presenceShown: false
    property bool peerOnline: false
    signal membersRequested()
    signal addMembersRequested()
    signal removeMembersRequested()
    signal leaveRequested()
    signal dismissRequested()

    padding: Theme.gap
    leftPadding: Theme.em
    background: Rectangle { color: Theme.pane; Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.line } }

    RowLayout {
        anchors.fill: parent
        spacing: Theme.gap
        PresenceMark {
            visible: header.presenceShown
            online: header.peerOnline
            who: header.title
        }
        // Text, not Label: a Label sets its own role once a screen reader is on.
        Text {
            Layout.fillWidth: true
            text: header.title
            elide: Text.ElideRight
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: Theme.em * 0.95
            font.bold: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Repeater {
            model: header.isGroup ? [
                { label: qsTr("群成员"), act: "members" },
                { label: qsTr("添加成员"), act: "add" },
                { label: qsTr("移除成员"), act: "remove" },
                { label: qsTr("退出群组"), act: "leave" },
                { label: qsTr("解散群组"), act: "dismiss" }
            ] : []
            delegate: ToolButton {
                required property var modelData
                text: modelData.label
                enabled: modelData.act !== "dismiss" && modelData.act !== "remove" || header.owned
                font.pixelSize: Theme.em * 0.7
                Accessible.name: modelData.label
                Accessible.role: Accessible.Button
                onClicked: {
                    switch (modelData.act) {
                    case "members": header.membersRequested(); break
                    case "add": header.addMembersRequested(); break
                    case "remove": header.removeMembersRequested(); break
                    case "leave": header.leaveRequested(); break
                    case "dismiss": header.dismissRequested(); break
                    }
                }
            }
        }
    }
}
