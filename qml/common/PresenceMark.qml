import QtQuick 2.15
import "."

// Whether a colleague is online: a green dot, or a grey ring when offline. Its accessible
// name says it in words, with the colleague's name.
Rectangle {
    id: mark
    property bool online: false
    property string who
    implicitWidth: Theme.em * 0.55
    implicitHeight: implicitWidth
    radius: width / 2
    color: online ? "#35B37E" : "transparent"
    border.width: online ? 0 : Math.max(1, width * 0.18)
    border.color: "#A9B0BB"
    Accessible.role: Accessible.StaticText
    Accessible.name: online ? (who.length ? qsTr("%1 在线").arg(who) : qsTr("在线"))
                            : (who.length ? qsTr("%1 离线").arg(who) : qsTr("离线"))
}
